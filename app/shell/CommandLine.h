#pragma once

#include <QStringList>

#include "shell/StartupOptions.h"

namespace ZOQ {

// Parses the full argument list (program path first). Never ends the process: help,
// version and errors are recorded for main to act on.
StartupOptions parseCommandLine(const QStringList& arguments);

// One "path:line[:column]" argument; whatever is not a well-formed suffix stays in the path.
StartupOptions::FileTarget parseFileTarget(const QString& argument);

// The problems of a --diff pair (one text per unusable side); empty when usable or absent.
QStringList validateDiffRequest(const StartupOptions& options);

} // namespace ZOQ
