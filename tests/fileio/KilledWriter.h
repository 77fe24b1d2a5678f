#pragma once

// A writer child: this test executable run again with --child-write, writing
// through the program's save code and, under a file size limit, killed by
// SIGXFSZ in the middle of the write.

#include "fileio/AtomicWrite.h"
#include "fileio/FilePermissions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

namespace ZOQ::test {

// The child's main:
//   --child-write <path> <size> <size limit, 0 for none> <enforce permissions 0|1>
// Writes `size` bytes of 'N'; prints "writing" first and "done <ok>" after.
inline int childWrite(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const qsizetype size = std::atoll(argv[3]);
    const rlim_t limit = rlim_t(std::atoll(argv[4]));
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (std::strcmp(argv[5], "1") == 0 && !enforceFilePermissions())
        return 2;
    const QByteArray data(size, 'N');
    if (limit > 0) {
        rlimit l{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    const filewrite::WriteResult r = filewrite::writeAtomically(path, data, QIODevice::WriteOnly | QIODevice::Truncate,
                                                                {});
    std::printf("done %d\n", r.ok ? 1 : 0);
    return r.ok ? 0 : 3;
}

inline bool isChildWrite(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], "--child-write") == 0;
}

inline void startChildWrite(QProcess& child, const QString& path, qsizetype size, qint64 limit, bool enforce)
{
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child-write"), path, QString::number(size), QString::number(limit),
                 enforce ? QStringLiteral("1") : QStringLiteral("0")});
}

} // namespace ZOQ::test
