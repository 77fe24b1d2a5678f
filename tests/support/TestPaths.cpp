/*
 * Returns the folders given at build time as ZOQ_SOURCE_DIR and ZOQ_BINARY_DIR.
 */
#include "support/TestPaths.h"

namespace zoqtest {

const char* sourceDir()
{
    return ZOQ_SOURCE_DIR;
}

const char* binaryDir()
{
    return ZOQ_BINARY_DIR;
}

} // namespace zoqtest
