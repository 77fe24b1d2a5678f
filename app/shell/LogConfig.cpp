/*
 * Builds a LogConfig in layers: struct defaults, then the log/ settings, then environment
 * variables that override both. log/level sets the console and file thresholds together;
 * log/fileLevel, read after it, can then move the file threshold alone. earlyConsoleLevel gives
 * the console threshold before any settings exist, honouring only ZOQ_LOG_LEVEL.
 */
#include "shell/LogConfig.h"

#include <QSettings>

#include "shell/LogFormat.h"

namespace ZOQ {

namespace {

constexpr std::uint64_t defaultMaxFileBytes = 1048576;
constexpr const char* defaultFormat = "%T [%L] %m";

} // namespace

LogConfig LogConfig::fromSettings(QSettings& settings)
{
    LogConfig config;
    const QString level = settings.value(QStringLiteral("log/level"), QString()).toString();
    // A missing or unknown name keeps the default Info; names are matched case-insensitively, so
    // "Debug" works.
    if (const auto parsed = logLevelFromName(level.toStdString())) {
        config.level = *parsed;
        config.fileLevel = *parsed;
    }
    const QString fileLevel = settings.value(QStringLiteral("log/fileLevel"), QString()).toString();
    if (const auto parsed = logLevelFromName(fileLevel.toStdString()))
        config.fileLevel = *parsed;

    config.fileEnabled = settings.value(QStringLiteral("log/fileEnabled"), true).toBool();
    // A size of zero or below, or one that is not a number, would disable rotation
    // and let the file grow without bound: it falls back to the default.
    const qlonglong maxBytes =
        settings.value(QStringLiteral("log/maxFileBytes"), qlonglong(defaultMaxFileBytes)).toLongLong();
    config.maxFileBytes = maxBytes > 0 ? static_cast<std::uint64_t>(maxBytes) : defaultMaxFileBytes;
    config.maxFiles = settings.value(QStringLiteral("log/maxFiles"), 3).toInt();
    config.format =
        settings.value(QStringLiteral("log/format"), QString::fromLatin1(defaultFormat)).toString().toStdString();
    // An empty format would write empty lines, so it reverts to the default.
    if (config.format.empty())
        config.format = defaultFormat;

    // Sets both thresholds, so it also overrides a separate log/fileLevel.
    if (qEnvironmentVariableIsSet("ZOQ_LOG_LEVEL")) {
        if (const auto parsed = logLevelFromName(qgetenv("ZOQ_LOG_LEVEL").toStdString())) {
            config.level = *parsed;
            config.fileLevel = *parsed;
        }
    }
    // ZOQ_LOG_NO_FILE wins when both variables are set.
    if (qEnvironmentVariableIsSet("ZOQ_LOG_NO_FILE"))
        config.fileEnabled = false;
    else if (qEnvironmentVariableIsSet("ZOQ_LOG_FILE"))
        config.fileEnabled = true;

    // Zero or negative copy counts are raised to one, so a rotation keeps the previous file as
    // <path>.1.
    if (config.maxFiles < 1)
        config.maxFiles = 1;
    return config;
}

plugin::LogLevel LogConfig::earlyConsoleLevel()
{
    if (qEnvironmentVariableIsSet("ZOQ_LOG_LEVEL")) {
        if (const auto parsed = logLevelFromName(qgetenv("ZOQ_LOG_LEVEL").toStdString()))
            return *parsed;
    }
    // The struct's default level, Info.
    return LogConfig{}.level;
}

} // namespace ZOQ
