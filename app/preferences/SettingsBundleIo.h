#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "preferences/SettingsBundle.h"

class QSettings;

namespace ZOQ::settings_bundle_io {

// Every key of the store with its typed value; byte arrays and values without
// a text form are left out.
settings_bundle::Values readAll(QSettings& settings);

// Writes each entry; other keys stay, nothing is synced.
void applyTo(QSettings& settings, const settings_bundle::Values& values);

// The ".tarnsettings" file text, indented JSON.
QByteArray toJson(const settings_bundle::Bundle& bundle);

// The bundle of a file's text, or no value with one plain reason in *error.
// Members that are not well-formed values are dropped without an error.
std::optional<settings_bundle::Bundle> fromJson(const QByteArray& data, QString* error);

} // namespace ZOQ::settings_bundle_io
