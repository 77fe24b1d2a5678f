/*
 * Moves the settings store to and from a settings file. exportTo writes the filtered bundle as
 * JSON through a save file, readForImport reads, parses and sanitizes one, and consentKeys lists
 * the imported keys that need the user's confirmation; removeAll clears the store.
 */
#include "preferences/SettingsTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include "preferences/SettingsBundleIo.h"

namespace ZOQ::settings_transfer {

namespace {

// Far above any real settings file; a larger file is not read into memory.
constexpr qint64 maximumBundleBytes = 64LL * 1024 * 1024;

} // namespace

QString withBundleSuffix(const QString& path)
{
    // "backup" becomes "backup.tarnsettings"; "backup.json" keeps its own suffix.
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".tarnsettings") : path;
}

std::optional<QString> exportTo(QSettings& settings, const QString& path)
{
    // Syncing first makes readAll see the store as last written.
    settings.sync();
    const QByteArray text = settings_bundle_io::toJson(
        settings_bundle::collectForExport(settings_bundle_io::readAll(settings)));
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, so the target is replaced only by commit.
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(text) != text.size()) {
        // The error text is taken before cancelWriting, which ends the write so nothing replaces
        // the target.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

ImportRead readForImport(const QString& path)
{
    ImportRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = ImportRead::Failure::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    // The limit is 64 MiB, the number the reason text shows.
    if (file.size() > maximumBundleBytes) {
        result.failure = ImportRead::Failure::Invalid;
        result.reason = QStringLiteral("the file is larger than %1 MiB").arg(maximumBundleBytes / (1024 * 1024));
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.failure = ImportRead::Failure::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    QString error;
    const std::optional<settings_bundle::Bundle> bundle = settings_bundle_io::fromJson(data, &error);
    if (!bundle) {
        result.failure = ImportRead::Failure::Invalid;
        result.reason = error;
        return result;
    }
    result.bundle = settings_bundle::sanitizeForImport(*bundle);
    return result;
}

QStringList consentKeys(const settings_bundle::Values& values)
{
    QStringList keys;
    for (const auto& entry : values) {
        // Keys come in the map's sorted order.
        if (settings_bundle::isConsentKey(entry.first))
            keys.append(QString::fromStdString(entry.first));
    }
    return keys;
}

void removeAll(QSettings& settings)
{
    // Syncing first also lists keys written to storage by others; the final sync writes the
    // removals out.
    settings.sync();
    for (const QString& key : settings.allKeys())
        settings.remove(key);
    settings.sync();
}

} // namespace ZOQ::settings_transfer
