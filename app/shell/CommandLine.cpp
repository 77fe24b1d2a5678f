/*
 * Turns the argument list into StartupOptions using QCommandLineParser. Version, then help, then
 * --list-debug-flags end parsing early. Otherwise the --log and --rendering values are lower-cased
 * and checked. --diff takes exactly two positional files and forces viewer mode; without it, each
 * positional argument is split by parseFileTarget into path, line and column. Problems are
 * collected as text, not reported. validateDiffRequest checks the diff pair separately against the
 * file system.
 */
#include "shell/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "shell/LogFormat.h"
#include "shell/WindowRendering.h"

namespace ZOQ {

namespace {

// Strips the directory on either kind of separator and the last extension, so
// "C:\bin\tarnwick.exe" gives "tarnwick". With no arguments, the application name is used.
QString programNameFrom(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return QCoreApplication::applicationName();
    const QString& first = arguments.first();
    // lastIndexOf gives -1 when a separator is absent, so cut + 1 is 0 and the whole string is
    // kept.
    const qsizetype cut = std::max(first.lastIndexOf(QLatin1Char('/')), first.lastIndexOf(QLatin1Char('\\')));
    const QString name = first.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Digits only, non-empty, within a signed 32-bit integer.
std::optional<std::int32_t> positionNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Checking each character first rejects signs, as in "-3" or "+3", which toLongLong would
    // accept. The result can never be negative.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Text too long for a qlonglong fails ok. Anything above the 32-bit maximum is rejected as
    // well.
    if (!ok || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

StartupOptions::FileTarget parseFileTarget(const QString& argument)
{
    StartupOptions::FileTarget target;
    target.path = argument;
    // Numbers are peeled from the right, so numbers[0] holds the last suffix.
    std::int32_t numbers[2] = {-1, -1};
    int taken = 0;
    while (taken < 2) {
        const qsizetype colon = target.path.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            break;
        const auto number = positionNumber(QStringView(target.path).mid(colon + 1));
        if (!number)
            break;
        numbers[taken++] = *number;
        target.path.truncate(colon);
    }
    if (taken == 2) {
        target.line = numbers[1];
        target.column = numbers[0];
    } else if (taken == 1) {
        target.line = numbers[0];
    }
    return target;
}

StartupOptions parseCommandLine(const QStringList& arguments)
{
    StartupOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarnwick -- a modular, plugin-based text editor."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption logOption(QStringLiteral("log"),
                                       QStringLiteral("Minimum log level: trace, debug, info, warning or error."),
                                       QStringLiteral("level"));
    const QCommandLineOption renderingOption(
        QStringLiteral("rendering"),
        QStringLiteral("Window composition for this run: gpu (the default) or cpu. Overrides the stored "
                       "preference without changing it."),
        QStringLiteral("mode"));
    const QCommandLineOption listFlagsOption(QStringLiteral("list-debug-flags"),
                                             QStringLiteral("List the recognised debug flags and exit."));
    const QCommandLineOption diffOption(
        QStringLiteral("diff"),
        QStringLiteral("Compare two files: --diff <left> <right>. Opens a transient read-only compare "
                       "(implies --viewer); suitable as a git difftool."));
    const QCommandLineOption viewerOption(
        QStringLiteral("viewer"),
        QStringLiteral("Transient viewer instance: no plugins, no session, opening further tabs is disabled, "
                       "closing the last tab closes the window."));
    const QCommandLineOption readOnlyOption(
        QStringLiteral("readonly"),
        QStringLiteral("Open the files given on this command line read-only. The editor itself stays fully "
                       "functional (unlike --viewer)."));
    parser.addOption(logOption);
    parser.addOption(renderingOption);
    parser.addOption(listFlagsOption);
    parser.addOption(diffOption);
    parser.addOption(viewerOption);
    parser.addOption(readOnlyOption);
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Files to open, each optionally as path:line[:column]."),
                                 QStringLiteral("[files...]"));

    // On a parse failure only the parser's error text is recorded, and every other field keeps its
    // default.
    if (!parser.parse(arguments)) {
        options.errors.append(parser.errorText());
        return options;
    }

    const QString program = programNameFrom(arguments);
    // The version check comes before help, so with both flags only the version is reported.
    if (parser.isSet(versionOption)) {
        options.showVersion = true;
        options.versionText = program + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        return options;
    }
    if (parser.isSet(helpOption)) {
        options.showHelp = true;
        options.helpText = parser.helpText();
        // Puts the short program name in place of the full path from the first argument.
        if (!arguments.isEmpty())
            options.helpText.replace(arguments.first(), program, Qt::CaseSensitive);
        // Without an application object Qt writes a placeholder for the program.
        options.helpText.replace(QStringLiteral("<executable_name>"), program);
        return options;
    }
    if (parser.isSet(listFlagsOption)) {
        options.listDebugFlags = true;
        return options;
    }

    if (parser.isSet(logOption)) {
        const QString value = parser.value(logOption);
        const QString lower = value.toLower();
        // The level is stored lower-cased, so "DEBUG" is accepted and kept as "debug"; the error
        // message quotes the value as typed.
        if (logLevelFromName(lower.toStdString()))
            options.logLevel = lower;
        else
            options.errors.append(
                QStringLiteral("Unknown --log level '%1' (use trace, debug, info, warning or error).").arg(value));
    }
    if (parser.isSet(renderingOption)) {
        const QString value = parser.value(renderingOption);
        const QString lower = value.toLower();
        if (window_rendering::modeFromName(lower.toStdString()))
            options.rendering = lower;
        else
            options.errors.append(QStringLiteral("Unknown --rendering mode '%1' (use gpu or cpu).").arg(value));
    }
    options.viewer = parser.isSet(viewerOption);
    options.readOnly = parser.isSet(readOnlyOption);

    const QStringList positional = parser.positionalArguments();
    // diffRequested is set even when the file count is wrong, so a malformed --diff can be told
    // apart from none. Positional arguments are never parsed as file targets in this case.
    if (parser.isSet(diffOption)) {
        options.diffRequested = true;
        options.viewer = true;
        if (positional.size() == 2)
            options.diff = StartupOptions::DiffRequest{positional.at(0), positional.at(1)};
        else
            options.errors.append(QStringLiteral("--diff expects exactly two files (got %1).").arg(positional.size()));
        return options;
    }
    for (const QString& argument : positional)
        options.files.append(parseFileTarget(argument));
    return options;
}

QStringList validateDiffRequest(const StartupOptions& options)
{
    QStringList errors;
    if (!options.diff)
        return errors;
    // Each side is checked on its own, so both can add an error. The checks run in order:
    // existence, directory, then regular file.
    for (const QString& path : {options.diff->left, options.diff->right}) {
        const QFileInfo info(path);
        if (!info.exists())
            errors.append(QStringLiteral("--diff: '%1' does not exist.").arg(path));
        else if (info.isDir())
            errors.append(QStringLiteral("--diff: '%1' is a directory; comparing directories is not supported "
                                         "(use the Folder Compare plugin).")
                              .arg(path));
        else if (!info.isFile())
            errors.append(QStringLiteral("--diff: '%1' is not a regular file.").arg(path));
    }
    return errors;
}

} // namespace ZOQ
