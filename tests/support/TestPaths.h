#pragma once

#include <QByteArray>
#include <QString>

// The tree's sources and its build folder, for tests that read shipped data or
// start built programs. The folders are compiled into one small file only
// (TestPaths.cpp), so the test sources compile the same in every clone and a
// clone in another folder finds them in the compiler cache.
namespace zoqtest {

const char* sourceDir();
const char* binaryDir();

inline QString sourcePath(const char* below = "")
{
    return QString::fromUtf8(sourceDir()) + QString::fromUtf8(below);
}

inline QString binaryPath(const char* below = "")
{
    return QString::fromUtf8(binaryDir()) + QString::fromUtf8(below);
}

inline QByteArray sourcePathBytes(const char* below = "")
{
    return QByteArray(sourceDir()) + below;
}

inline QByteArray binaryPathBytes(const char* below = "")
{
    return QByteArray(binaryDir()) + below;
}

} // namespace zoqtest
