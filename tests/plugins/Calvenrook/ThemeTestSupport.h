#pragma once

// What the engine's tests share: fixture files, the attribution as an
// object, and resolvers that serve includes from memory.

#include <map>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "plugins/Calvenrook/engine/IThemeConverter.h"
#include "plugins/PluginTestFiles.h"

namespace themetest {

inline QByteArray fixture(const QString& relative)
{
    QFile file(QStringLiteral(ZOQ_THEME_FIXTURES "/") + relative);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

using plugintest::write;

// JSON written with single quotes, which read better in a test.
inline QByteArray json(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

inline QJsonObject attributionOf(const ZOQ::themeimport::ImportedTheme& imported)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(imported.theme.attribution)).object();
}

// Serves the named files and writes down what was asked for.
struct MemoryFiles {
    std::map<QString, QByteArray> files;
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();

    ZOQ::themeimport::IncludeResolver resolver() const
    {
        return [files = files, asked = asked](const QString& name) -> std::optional<QByteArray> {
            asked->append(name);
            const auto found = files.find(name);
            if (found == files.end())
                return std::nullopt;
            return found->second;
        };
    }
};

} // namespace themetest
