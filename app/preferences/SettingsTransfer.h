#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "preferences/SettingsBundle.h"

class QSettings;

namespace ZOQ::settings_transfer {

// The path the user chose, with ".tarnsettings" added when it has no suffix.
QString withBundleSuffix(const QString& path);

// Writes the store's portable settings to the file atomically: the target is
// created or replaced only once the whole text was written. The file's error
// text on failure.
std::optional<QString> exportTo(QSettings& settings, const QString& path);

// A bundle file read and filtered for import, or why it cannot be.
struct ImportRead {
    enum class Failure { None, Unreadable, Invalid };
    Failure failure = Failure::None;
    QString reason; // the file's or the parser's
    settings_bundle::SanitizedBundle bundle;
};
ImportRead readForImport(const QString& path);

// The keys among the values that need the user's own consent, in key order.
QStringList consentKeys(const settings_bundle::Values& values);

// Removes every key, machine-local ones included.
void removeAll(QSettings& settings);

} // namespace ZOQ::settings_transfer
