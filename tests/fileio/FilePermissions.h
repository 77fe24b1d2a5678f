#pragma once
// Moved to tests/support/, where every test folder finds it.
#include "support/FilePermissions.h"
