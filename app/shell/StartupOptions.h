#pragma once

#include <cstdint>
#include <optional>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace ZOQ {

// Everything one launch asks of the program, parsed from its command line.
struct StartupOptions {
    struct FileTarget {
        QString path;
        std::int32_t line = -1;
        std::int32_t column = -1;
    };
    struct DiffRequest {
        QString left;
        QString right;
    };

    QList<FileTarget> files;
    QStringList errors;
    bool showHelp = false;
    bool showVersion = false;
    QString helpText;
    QString versionText;
    QString logLevel;
    bool listDebugFlags = false;
    bool diffRequested = false;
    std::optional<DiffRequest> diff;
    bool viewer = false;
    bool readOnly = false;
    QString rendering;
    // The program's own start (not a viewer or a difftool run): the plug-in
    // tabs open when the last such run closed are opened again.
    bool restoreSession = false;
};

} // namespace ZOQ

Q_DECLARE_METATYPE(ZOQ::StartupOptions)
