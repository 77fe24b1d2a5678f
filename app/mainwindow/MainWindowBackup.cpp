/*
 * Guards saves over existing files with a backup copy, writes file contents atomically, and offers
 * content left over from interrupted saves. Before an overwrite, backup settings are read from
 * QSettings and existing verbose backups are listed. backup::computePlan then picks the copy's
 * name and which old copies to delete. The copy is made, and if that fails the user decides
 * whether to save elsewhere, overwrite anyway or stop. writeFileAtomically passes the bytes to
 * filewrite::writeAtomically and turns its result into an optional error message, and
 * offerLeftRecoveryCopies asks once for each copy reported by recovery::leftCopies.
 */
#include "mainwindow/MainWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "mainwindow/MainWindowImpl.h"
#include "prompts/PromptProvider.h"
#include "fileio/AtomicWrite.h"
#include "fileio/BackupPlan.h"
#include "fileio/RecoveryCopies.h"
#include "shared/PrivateFolder.h"

namespace ZOQ {

namespace {

// Missing keys fall back to mode off, retention of the last copies and a keep count of 10; any
// mode other than "simple" or "verbose" counts as off.
backup::BackupSettings readBackupSettings(const QSettings& settings)
{
    backup::BackupSettings result;
    const QString mode = settings.value(QStringLiteral("app/backup/mode"), QStringLiteral("off")).toString();
    result.mode = mode == QLatin1String("simple")    ? backup::BackupSettings::Simple
                  : mode == QLatin1String("verbose") ? backup::BackupSettings::Verbose
                                                     : backup::BackupSettings::Off;
    QString dir = settings.value(QStringLiteral("app/backup/dir")).toString();
    // An empty folder setting falls back to a Backups folder under the app-local data location; if
    // that location is also empty, dir stays empty.
    if (dir.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (!data.isEmpty())
            dir = data + QStringLiteral("/Backups");
    }
    result.dir = dir.toStdString();
    result.simpleUsesDir = settings.value(QStringLiteral("app/backup/simpleUsesDir"), false).toBool();
    // Only "all" selects All; every other value, the default included, selects Last.
    result.retention = settings.value(QStringLiteral("app/backup/retention"), QStringLiteral("last")).toString()
                               == QLatin1String("all")
                           ? backup::BackupSettings::All
                           : backup::BackupSettings::Last;
    result.keepCount = settings.value(QStringLiteral("app/backup/keepCount"), 10).toInt();
    return result;
}

// Returns the full paths of regular files in the folder whose names start with the given prefix
// and end with the backup suffix.
std::vector<std::filesystem::path> existingVerboseBackups(const QString& folder, const std::string& prefix)
{
    std::vector<std::filesystem::path> found;
    const std::string suffix = backup::backupSuffix();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const std::string name = entry.fileName().toStdString();
        // The length check keeps both compares in range and stops prefix and suffix from sharing
        // characters: with a 6-character prefix and a 4-character suffix, a 9-character name is
        // skipped.
        if (!entry.isFile() || name.size() < prefix.size() + suffix.size())
            continue;
        if (name.compare(0, prefix.size(), prefix) == 0
            && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.emplace_back(entry.absoluteFilePath().toStdString());
    }
    return found;
}

} // namespace

// Returns Proceed when no backup is needed, when it succeeded, or when the user accepts saving
// without one; otherwise SaveAsInstead or Cancel as the user chose.
MainWindow::BackupOutcome MainWindow::backupBeforeOverwrite(const QString& path)
{
    if (!d || !d->settings)
        return BackupOutcome::Proceed;
    const backup::BackupSettings settings = readBackupSettings(*d->settings);
    if (settings.mode == backup::BackupSettings::Off)
        return BackupOutcome::Proceed;
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return BackupOutcome::Proceed; // nothing to back up yet
    const std::filesystem::path target = path.toStdString();
    std::vector<std::filesystem::path> existing;
    // Earlier copies are gathered only in verbose mode with a folder set, so the plan can choose
    // which of them to delete.
    if (settings.mode == backup::BackupSettings::Verbose && !settings.dir.empty())
        existing = existingVerboseBackups(QString::fromStdString(settings.dir), backup::verbosePrefix(target));
    // The timestamp uses local time at one-second resolution.
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")).toStdString();
    const backup::BackupPlan plan = backup::computePlan(target, settings, existing, stamp);
    if (!plan.doBackup)
        return BackupOutcome::Proceed;

    const QString copy = QString::fromStdString(plan.target.string());
    // The backup folder holds copies of the user's files: theirs alone. A
    // backup beside the file stays in the file's own folder.
    const QString folder = QFileInfo(copy).absolutePath();
    // Both sides go through cleanPath, so a trailing slash or ".." in the setting still matches
    // the copy's folder.
    const bool inBackupFolder = !settings.dir.empty()
                                && QDir::cleanPath(folder) == QDir::cleanPath(QString::fromStdString(settings.dir));
    // The backup folder is made private; a folder beside the file is only created if it is
    // missing.
    if (inBackupFolder)
        platform::makePrivateFolder(folder, platform::OpenFolder::Close);
    else
        QDir().mkpath(folder);
    // QFile::copy does not overwrite an existing file, so an old copy of the same name is removed
    // first.
    if (QFileInfo::exists(copy))
        QFile::remove(copy);
    // A backup folder that did not end up private counts as a failure, the same as a failed copy.
    if ((inBackupFolder && !platform::isPrivateFolder(folder)) || !QFile::copy(path, copy)) {
        prompt::Request question;
        question.id = "backupFailed";
        question.kind = prompt::Kind::Warning;
        question.title = tr("Backup Failed");
        question.text = tr("Tarnwick could not create a backup of the existing file before saving it:\n\n%1").arg(copy);
        question.informativeText = tr(
            "Save to a different file instead, or overwrite the current file without a backup?");
        question.buttons = {{prompt::Button::Custom1, tr("Save As\u2026")},
                            {prompt::Button::Custom2, tr("Overwrite without backup")},
                            {prompt::Button::Cancel, QString()}};
        question.defaultButton = prompt::Button::Custom1;
        // Custom1 means save elsewhere and Custom2 overwrite without a backup; Cancel or any other
        // result stops the save.
        switch (prompts()->ask(this, question)) {
        case prompt::Button::Custom1:
            return BackupOutcome::SaveAsInstead;
        case prompt::Button::Custom2:
            return BackupOutcome::Proceed;
        default:
            return BackupOutcome::Cancel;
        }
    }
    // Old copies are deleted only after the new copy succeeded; the failure path returns before
    // reaching this.
    for (const std::filesystem::path& old : plan.toDelete)
        QFile::remove(QString::fromStdString(old.string()));
    return BackupOutcome::Proceed;
}

std::optional<std::string> MainWindow::writeFileAtomically(const QString& path,
                                                           const std::vector<QByteArrayView>& pieces,
                                                           QIODevice::OpenMode mode)
{
    FileWatchController* watcher = d ? d->fileWatch.get() : nullptr;
    // The callback passes the path to the file-watch controller's noteSelfSave when a controller
    // exists.
    const filewrite::WriteResult result = filewrite::writeAtomically(path, pieces, mode, [watcher, &path] {
        if (watcher)
            watcher->noteSelfSave(path);
    });
    if (result.ok) {
        // A success that needed retries is logged at info level with the count, for example
        // "needed 3 attempts".
        if (result.attempts >= 2 && d)
            d->logger.log(plugin::LogLevel::Info, "Atomic save of '" + path.toStdString() + "' needed "
                                                      + std::to_string(result.attempts) + " attempts.");
        return std::nullopt;
    }
    // The error text falls back to a fixed message and gains a translated note naming the recovery
    // copy when one was kept.
    std::string error = result.error.empty() ? std::string("Unknown write error.") : result.error;
    if (!result.recoveryCopy.empty())
        error += " "
                 + tr("The file's previous content is kept in '%1'.")
                       .arg(QString::fromStdString(result.recoveryCopy))
                       .toStdString();
    return error;
}

void MainWindow::offerLeftRecoveryCopies()
{
    // Each left copy gets its own prompt, one after another.
    for (const recovery::LeftCopy& left : recovery::leftCopies()) {
        prompt::Request question;
        question.id = "interruptedSave";
        question.kind = prompt::Kind::Warning;
        question.title = tr("Interrupted Save");
        question.text = tr("Saving '%1' did not finish, so the file may be incomplete. Its content from before that "
                           "save is kept in '%2'.")
                            .arg(left.target, left.copy);
        question.informativeText = tr("Put that content back into the file, open the kept copy to look at it, or "
                                      "discard the copy?");
        question.buttons = {{prompt::Button::Custom1, tr("Put Back")},
                            {prompt::Button::Custom3, tr("Open Copy")},
                            {prompt::Button::Custom2, tr("Discard Copy")},
                            {prompt::Button::Cancel, tr("Ask Again Later")}};
        question.defaultButton = prompt::Button::Custom1;
        // Custom1 puts the content back, Custom3 opens the copy and Custom2 discards it; any other
        // answer leaves it in place.
        switch (prompts()->ask(this, question)) {
        case prompt::Button::Custom1: {
            QString error;
            // An open tab of the file hears of it from the file watcher, as of any change.
            if (recovery::putBack(left, error)) {
                d->logger.log(plugin::LogLevel::Warning, "Put back the content of '" + left.target.toStdString()
                                                             + "' kept before an interrupted save.");
            } else {
                showWarning("interruptedSavePutBackFailed", tr("Interrupted Save"),
                            tr("Could not put the kept content back into '%1':\n%2\n\nThe copy stays in '%3'.")
                                .arg(left.target, error, left.copy));
            }
            break;
        }
        case prompt::Button::Custom3:
            // The copy stays, and is offered again, until it is put back or discarded.
            openFileAsDocument(left.copy);
            break;
        case prompt::Button::Custom2:
            recovery::dropCopy(left.copy);
            break;
        // Ask Again Later or a closed dialog leaves the copy untouched.
        default:
            break;
        }
    }
}

} // namespace ZOQ
