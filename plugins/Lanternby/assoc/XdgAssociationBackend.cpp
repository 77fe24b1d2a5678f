/*
 * Makes this program the default for MIME types through xdg-mime and hands types back to their
 * earlier handlers. Registering maps each extension to a type, records the type's current default,
 * sets all types in one run and reads each one back from the mimeapps lists; an earlier handler is
 * saved only once its change is confirmed. Unregistering reads those saved handlers, runs xdg-mime
 * once per handler under one shared deadline and drops each saved handler that was restored. The
 * program is identified by Options::desktopId; the AppInfo argument is never read.
 */
#include "plugins/Lanternby/assoc/XdgAssociationBackend.h"

#include <algorithm>
#include <utility>

#include <QDeadlineTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>

#include "plugin/ISettings.h"
#include "plugins/Lanternby/assoc/AssociationLists.h"
#include "plugins/Lanternby/assoc/XdgMimeApps.h"

namespace ZOQ::fileassoc {

namespace {

constexpr const char* kNoType = "no content type matches this extension";
constexpr const char* kUnchanged = "the system reported success but the default did not change";
constexpr const char* kNoAnswer = "the system did not answer in time";

std::string utf8(QString const& text)
{
    return text.toUtf8().toStdString();
}

// Reads the mimeapps lists afresh on each call, so it sees what xdg-mime just wrote; a type with
// no installed default counts as not ours.
bool isDefault(XdgEnvironment const& env, QString const& mimeType, QString const& desktopId)
{
    const std::optional<QString> current = defaultApplicationFor(env, mimeType);
    return current && *current == desktopId;
}

void appendOnce(QStringList& list, QString const& value)
{
    if (!list.contains(value))
        list << value;
}

} // namespace

XdgAssociationBackend::XdgAssociationBackend(plugin::ISettings& store)
    : XdgAssociationBackend(store, Options())
{
}

XdgAssociationBackend::XdgAssociationBackend(plugin::ISettings& store, Options chosen)
    : settings(store)
    , options(std::move(chosen))
{
}

bool XdgAssociationBackend::isSupported() const
{
    return true;
}

std::string XdgAssociationBackend::platformName() const
{
    return "Linux";
}

BackendResult XdgAssociationBackend::openSystemDefaultsUi()
{
    return {true, {}};
}

// A made-up name "file.<ext>" is matched by extension alone, so no file is opened; e.g. ".py" is
// looked up as "file.py". The generic default type means the database knows none and yields
// nothing.
std::optional<QString> XdgAssociationBackend::typeForExtension(std::string const& extension)
{
    std::string name = extension;
    if (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    if (name.empty())
        return std::nullopt;
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(QStringLiteral("file.") + QString::fromStdString(name),
                                                    QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

std::string XdgAssociationBackend::previousHandlerKey(QString const& mimeType)
{
    return "previousHandlers/" + utf8(mimeType);
}

bool XdgAssociationBackend::desktopFileInstalled() const
{
    return !desktopFilePath(currentXdgEnvironment(), options.desktopId).isEmpty();
}

std::string XdgAssociationBackend::runXdgMimeDefault(QString const& desktopId, QStringList const& mimeTypes,
                                                     int timeoutMs) const
{
    QProcess process;
    process.setProgram(options.xdgMime);
    process.setArguments(QStringList{QStringLiteral("default"), desktopId} + mimeTypes);
    // Standard input is the null device, so the child cannot wait for input that never comes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // std::max keeps each wait at one millisecond or more, so a zero or negative timeout never
    // makes Qt wait without limit.
    if (!process.waitForStarted(std::max(timeoutMs, 1)))
        return utf8(QStringLiteral("%1 could not be started (is xdg-utils installed?)").arg(options.xdgMime));
    if (!process.waitForFinished(std::max(timeoutMs, 1))) {
        // A process that outlives the timeout is killed and given a second to end before the error
        // is returned.
        process.kill();
        process.waitForFinished(1000);
        return kNoAnswer;
    }
    // A crash or a non-zero exit counts as failure; the first line of standard error becomes the
    // message, else the exit code does.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (!detail.isEmpty())
            return utf8(detail.section(QLatin1Char('\n'), 0, 0));
        return utf8(QStringLiteral("%1 failed with exit code %2").arg(options.xdgMime).arg(process.exitCode()));
    }
    return {};
}

BackendResult XdgAssociationBackend::registerExtensions(AppInfo const&, std::vector<std::string> const& extensions)
{
    if (extensions.empty())
        return {true, {}};
    // Without an installed desktop file under desktopId nothing is run and the whole batch fails.
    if (!desktopFileInstalled())
        return {false, utf8(QStringLiteral("Tarnwick's desktop file (%1) is not installed; file associations need "
                                           "Tarnwick installed with its desktop file")
                                .arg(options.desktopId))};

    struct Planned {
        std::string extension;
        std::optional<QString> mimeType;
        std::optional<QString> previousHandler;
    };
    const XdgEnvironment env = currentXdgEnvironment();
    std::vector<Planned> plan;
    QStringList types;
    for (std::string const& extension : extensions) {
        // The earlier default is read before the run, since afterwards it would be this program.
        Planned planned{extension, typeForExtension(extension), std::nullopt};
        if (planned.mimeType) {
            planned.previousHandler = defaultApplicationFor(env, *planned.mimeType);
            appendOnce(types, *planned.mimeType);
        }
        plan.push_back(std::move(planned));
    }

    // One run sets every type: xdg-mime rewrites one file, so separate runs
    // at once would lose each other's changes.
    const std::string runError = types.isEmpty() ? std::string()
                                                 : runXdgMimeDefault(options.desktopId, types, options.timeoutMs);
    std::vector<std::string> refused;
    std::string reason;
    // Success is judged per type by reading the default back, not by xdg-mime's exit; the run's
    // error is shown only for a type that did not change. E.g. ".c" set and ".zzz" with no type
    // give ".zzz (no content type matches this extension)"; only the first failure's reason is
    // kept.
    for (Planned const& planned : plan) {
        std::string failure;
        if (!planned.mimeType)
            failure = kNoType;
        else if (!isDefault(env, *planned.mimeType, options.desktopId))
            failure = runError.empty() ? std::string(kUnchanged) : runError;
        if (!failure.empty()) {
            refused.push_back(planned.extension);
            if (reason.empty())
                reason = failure;
            continue;
        }
        // Nothing is saved when the earlier default was already this program, so registering twice
        // keeps the real earlier handler.
        if (planned.previousHandler && *planned.previousHandler != options.desktopId)
            settings.setString(previousHandlerKey(*planned.mimeType), utf8(*planned.previousHandler));
    }
    if (!refused.empty())
        return {false, refusedDetail(refused, reason)};
    return {true, "Set " + std::to_string(extensions.size()) + " file type(s) as default."};
}

BackendResult XdgAssociationBackend::unregisterExtensions(AppInfo const&, std::vector<std::string> const& extensions)
{
    if (extensions.empty())
        return {true, {}};
    struct Planned {
        std::string extension;
        QString handler;
        QString mimeType;
    };
    const XdgEnvironment env = currentXdgEnvironment();
    std::vector<Planned> plan;
    std::vector<std::string> notHandedBack;
    // Types grouped by the handler they go back to, in first-seen order.
    QStringList handlers;
    std::vector<QStringList> typesOf;
    for (std::string const& extension : extensions) {
        const std::optional<QString> mimeType = typeForExtension(extension);
        if (!mimeType) {
            notHandedBack.push_back(extension);
            continue;
        }
        const std::string key = previousHandlerKey(*mimeType);
        const QString handler = QString::fromStdString(settings.getString(key, ""));
        if (handler.isEmpty()) {
            notHandedBack.push_back(extension);
            continue;
        }
        // A saved handler whose desktop file is gone cannot be restored; its key is removed so
        // later attempts stop trying it.
        if (desktopFilePath(env, handler).isEmpty()) {
            settings.remove(key);
            notHandedBack.push_back(extension);
            continue;
        }
        // E.g. .py saved for a.desktop and .c for b.desktop make two groups and two runs; two
        // extensions of one type add that type once.
        qsizetype group = handlers.indexOf(handler);
        if (group < 0) {
            group = handlers.size();
            handlers << handler;
            typesOf.emplace_back();
        }
        appendOnce(typesOf[static_cast<std::size_t>(group)], *mimeType);
        plan.push_back({extension, handler, *mimeType});
    }

    // All runs share timeoutMs; each gets whatever is left, but never less than one millisecond.
    const QDeadlineTimer deadline(options.timeoutMs);
    // The run's message is not used; each type's outcome comes from reading the default back
    // below.
    for (qsizetype i = 0; i < handlers.size(); ++i)
        runXdgMimeDefault(handlers.at(i), typesOf[static_cast<std::size_t>(i)],
                          static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));

    for (Planned const& planned : plan) {
        // A restored type's saved handler is removed, so it is not handed back again; a type still
        // not at its handler joins the failures.
        if (isDefault(env, planned.mimeType, planned.handler))
            settings.remove(previousHandlerKey(planned.mimeType));
        else
            notHandedBack.push_back(planned.extension);
    }
    if (notHandedBack.empty())
        return {true, {}};
    // The failures are listed in the order the extensions were given.
    std::vector<std::string> ordered;
    // Rebuilt from the input so the message follows the caller's order, not the order in which
    // failures were found.
    for (std::string const& extension : extensions) {
        if (std::find(notHandedBack.begin(), notHandedBack.end(), extension) != notHandedBack.end())
            ordered.push_back(extension);
    }
    return {false, restoreFailureDetail(ordered)};
}

AssociationStatus XdgAssociationBackend::queryStatus(AppInfo const&, std::string const& extension) const
{
    AssociationStatus status;
    const std::optional<QString> mimeType = typeForExtension(extension);
    if (!mimeType)
        return status;
    const XdgEnvironment env = currentXdgEnvironment();
    const std::optional<QString> handler = defaultApplicationFor(env, *mimeType);
    if (!handler)
        return status;
    // Default only when the listed id is this program and its desktop file is installed; otherwise
    // the state stays NotRegistered with the handler's name.
    if (*handler == options.desktopId && desktopFileInstalled()) {
        status.state = AssociationState::Default;
        return status;
    }
    QString name = *handler;
    // defaultApplicationFor only returns ids that pass plausibleDesktopId, which end in
    // ".desktop", so the chop removes exactly that suffix, e.g. "editor.desktop" becomes "editor".
    name.chop(8); // ".desktop"
    QFile file(desktopFilePath(env, *handler));
    if (file.open(QIODevice::ReadOnly)) {
        // The desktop file's Name replaces the id stem when the file opens and has one; at most 1
        // MiB of it is read.
        const QString display = desktopEntryName(file.read(1024 * 1024));
        if (!display.isEmpty())
            name = display;
    }
    status.defaultHandlerName = utf8(name);
    return status;
}

std::string joinExtensions(std::vector<std::string> const& list)
{
    return joinStrings(list, ", ");
}

// E.g. {".a", ".b"} with reason "r" gives ".a, .b (r)"; an empty list gives an empty string
// whatever the reason.
std::string refusedDetail(std::vector<std::string> const& list, std::string const& reason)
{
    if (list.empty())
        return {};
    std::string text = joinExtensions(list);
    if (!reason.empty())
        text += " (" + reason + ")";
    return text;
}

std::string restoreFailureDetail(std::vector<std::string> const& list)
{
    if (list.empty())
        return {};
    return "The desktop cannot hand these types back automatically: " + joinExtensions(list)
           + " - choose another application in your file manager (Open With, then set it as default).";
}

} // namespace ZOQ::fileassoc
