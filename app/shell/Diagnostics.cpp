/*
 * Chooses the diagnostics folder and configures the logger from the log settings and the --log
 * option. When the settings enable it, a rotating log file is added. Installing the logger as Qt's
 * message handler is the last step.
 */
#include "shell/Diagnostics.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "shell/LogFormat.h"
#include "shell/QtLogger.h"

namespace ZOQ {

QString diagnosticsDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        return QDir::tempPath() + QStringLiteral("/ZOQ/Diagnostics");
    return data + QStringLiteral("/Diagnostics");
}

void configureLogger(QtLogger& logger, QSettings& settings, const QString& logLevelOption,
                     const QString& diagnosticsFolder)
{
    LogConfig config = LogConfig::fromSettings(settings);
    // A valid --log level overrides both the console and file levels; an empty or unknown option
    // keeps the levels from the settings.
    if (const auto level = logLevelFromName(logLevelOption.toStdString())) {
        config.level = *level;
        config.fileLevel = *level;
    }
    logger.setConfig(config);
    if (config.fileEnabled) {
        const QString file = diagnosticsFolder + QStringLiteral("/log/zoq.log");
        // The last argument is one less than maxFiles, and zero when maxFiles is below 2: 5 gives
        // 4, while 1 or 0 gives 0.
        logger.setFileOutput(file.toStdString(), config.maxFileBytes, config.maxFiles < 2 ? 0 : config.maxFiles - 1);
    }
    logger.installAsQtMessageHandler();
}

} // namespace ZOQ
