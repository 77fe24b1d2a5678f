/*
 * Maps the plug-in settings interface onto a borrowed QSettings object. Every key is put under the
 * store's scope through fullKey, text is converted between UTF-8 std::string and QString, and each
 * getter returns the caller's fallback when the key is absent.
 */
#include "pluginhost/QSettingsStore.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

namespace ZOQ::plugin_host::detail {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QSettingsStore::QSettingsStore(QSettings& settings, std::string scope)
    : settings_(settings)
    , prefix_(std::move(scope))
{
    while (!prefix_.empty() && prefix_.back() == '/')
        prefix_.pop_back();
}

// Leading slashes of the key are dropped, and the constructor already dropped the scope's trailing
// ones, so the two are joined by exactly one "/": with scope "a/b", the keys "c" and "//c" both
// become "a/b/c".
QString QSettingsStore::fullKey(std::string_view key) const
{
    while (!key.empty() && key.front() == '/')
        key.remove_prefix(1);
    if (prefix_.empty())
        return fromUtf8(key);
    std::string full = prefix_;
    full += '/';
    full += key;
    return fromUtf8(full);
}

bool QSettingsStore::contains(std::string_view key) const
{
    return settings_.contains(fullKey(key));
}

void QSettingsStore::remove(std::string_view key)
{
    // QSettings removes the key together with every key below it.
    settings_.remove(fullKey(key));
}

// Only a missing key gives the fallback; a present value that does not convert still gives
// whatever toBool returns, unlike getInt and getDouble, which check the conversion.
bool QSettingsStore::getBool(std::string_view key, bool fallback) const
{
    QVariant const value = settings_.value(fullKey(key));
    if (!value.isValid())
        return fallback;
    return value.toBool();
}

std::int64_t QSettingsStore::getInt(std::string_view key, std::int64_t fallback) const
{
    QVariant const value = settings_.value(fullKey(key));
    if (!value.isValid())
        return fallback;
    bool ok = false;
    // A present value that does not convert, such as the text "abc", gives the fallback rather
    // than 0.
    qlonglong const number = value.toLongLong(&ok);
    return ok ? static_cast<std::int64_t>(number) : fallback;
}

double QSettingsStore::getDouble(std::string_view key, double fallback) const
{
    QVariant const value = settings_.value(fullKey(key));
    if (!value.isValid())
        return fallback;
    bool ok = false;
    double const number = value.toDouble(&ok);
    return ok ? number : fallback;
}

std::string QSettingsStore::getString(std::string_view key, std::string_view fallback) const
{
    QVariant const value = settings_.value(fullKey(key));
    if (!value.isValid())
        return std::string(fallback);
    return value.toString().toStdString();
}

// An absent key gives an empty list, the same as a stored empty value.
plugin::ByteList QSettingsStore::getBytes(std::string_view key) const
{
    QVariant const value = settings_.value(fullKey(key));
    if (!value.isValid())
        return {};
    QByteArray const bytes = value.toByteArray();
    return plugin::ByteList(bytes.begin(), bytes.end());
}

void QSettingsStore::setBool(std::string_view key, bool value)
{
    settings_.setValue(fullKey(key), QVariant(value));
}

void QSettingsStore::setInt(std::string_view key, std::int64_t value)
{
    // Passed through qlonglong so that the full 64-bit range is stored.
    settings_.setValue(fullKey(key), QVariant(static_cast<qlonglong>(value)));
}

void QSettingsStore::setDouble(std::string_view key, double value)
{
    settings_.setValue(fullKey(key), QVariant(value));
}

void QSettingsStore::setString(std::string_view key, std::string_view value)
{
    settings_.setValue(fullKey(key), QVariant(fromUtf8(value)));
}

void QSettingsStore::setBytes(std::string_view key, plugin::ByteList const& value)
{
    QByteArray const bytes(reinterpret_cast<char const*>(value.data()), static_cast<qsizetype>(value.size()));
    settings_.setValue(fullKey(key), QVariant(bytes));
}

// An access error is warned about on every sync, while a format error is warned about only on the
// first sync of this store that sees it.
void QSettingsStore::sync()
{
    settings_.sync();
    QSettings::Status const status = settings_.status();
    if (status == QSettings::AccessError) {
        qWarning("QSettingsStore: could not write the settings file '%s'.", qUtf8Printable(settings_.fileName()));
    } else if (status == QSettings::FormatError && !formatErrorReported_) {
        // Qt rewrites such a file without the lines it could not read.
        formatErrorReported_ = true;
        qWarning("QSettingsStore: the settings file '%s' has lines that cannot be read; they are not kept.",
                 qUtf8Printable(settings_.fileName()));
    }
}

} // namespace ZOQ::plugin_host::detail
