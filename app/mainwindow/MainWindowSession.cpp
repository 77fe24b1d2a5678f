/*
 * Keeps reopenable plug-in document tabs across runs. They are stored as a compact JSON array
 * under one settings key, and each entry holds the tab's type id and its string parameters.
 * saveDocumentTabSession writes the list, or removes the key when there are no tabs.
 * restoreDocumentTabSession reads the list back and asks the plug-in document type registry to
 * reopen each entry. Neither does anything unless keepsDocumentTabSession is set and settings
 * exist.
 */
#include "mainwindow/MainWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include "mainwindow/MainWindowImpl.h"

namespace ZOQ {

namespace {

// Holds a value such as [{"type":"t","params":{"k":"v"}}].
const QString kDocumentTabsKey = QStringLiteral("session/documentTabs");

} // namespace

// The plug-in tabs that can be reopened, as their types describe them, for the next run.
void MainWindow::saveDocumentTabSession()
{
    if (!keepsDocumentTabSession || !d || !d->settings)
        return;
    QJsonArray tabs;
    for (const plugin::OpenDocumentTabState& state : openPluginTabStates()) {
        QJsonObject params;
        for (const auto& [key, value] : state.params.values)
            params.insert(QString::fromStdString(key), QString::fromStdString(value));
        tabs.append(QJsonObject{{QStringLiteral("type"), QString::fromStdString(state.typeId)},
                                {QStringLiteral("params"), params}});
    }
    // With no tabs the key is removed, so the next restore finds an empty string and returns
    // early.
    if (tabs.isEmpty())
        d->settings->remove(kDocumentTabsKey);
    else
        d->settings->setValue(kDocumentTabsKey, QString::fromUtf8(QJsonDocument(tabs).toJson(QJsonDocument::Compact)));
}

// Each tab's own type rebuilds it from its parameters; a tab whose type is gone
// (its plug-in disabled) or whose files are gone is skipped.
void MainWindow::restoreDocumentTabSession()
{
    if (!keepsDocumentTabSession || !d || !d->settings || !d->pluginHost)
        return;
    const QString stored = d->settings->value(kDocumentTabsKey).toString();
    if (stored.isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
    // Anything other than a parseable JSON array is logged as a warning, and no tab is reopened.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        d->logger.log(plugin::LogLevel::Warning,
                      "MainWindow: the stored tabs of the last session are not readable; none reopened.");
        return;
    }
    plugin::IDocumentTypeRegistry& registry = d->pluginHost->documentTypeRegistry();
    int reopened = 0;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject tab = entry.toObject();
        const std::string type = tab.value(QStringLiteral("type")).toString().toStdString();
        // Entries with an empty type, or a type the registry does not know, are skipped.
        if (type.empty() || !registry.isTypeRegistered(type))
            continue;
        plugin::DocumentTabOpenParams params;
        const QJsonObject values = tab.value(QStringLiteral("params")).toObject();
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Parameters that are not strings are dropped.
            if (it.value().isString())
                params.values[it.key().toStdString()] = it.value().toString().toStdString();
        }
        // An entry left with no parameters is not reopened.
        if (params.values.empty())
            continue;
        // Only a nonzero result from openTab counts as reopened. The count goes to the info log.
        if (registry.openTab(type, std::move(params)) != 0)
            ++reopened;
    }
    d->logger.log(plugin::LogLevel::Info,
                  "MainWindow: reopened " + std::to_string(reopened) + " tab(s) of the last session.");
}

} // namespace ZOQ
