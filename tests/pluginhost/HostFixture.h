/*
 * Builds plug-in hosts for tests from recording stubs that live in one HostFixture. services()
 * fills a PluginHostServices record with pointers to the fixture's members and to folders under
 * its temporary directory, and host() builds a PluginHost from that record. The settings backend
 * keeps one QSettings over an INI file and hands each scope a store wrapped in TracingSettings,
 * which logs when it is destroyed. Since the record holds plain pointers, any host built here must
 * be destroyed before its fixture. linesFrom then reads the logger's entries from a given position
 * on.
 */
#pragma once

// A plug-in host built from a services record of recording stand-ins, with a
// settings backend over a real INI file whose stores log their destruction.

#include <memory>
#include <string>
#include <utility>

#include <QSettings>
#include <QTemporaryDir>

#include "PluginFixtures.h"
#include "RecordingBridges.h"
#include "StubServices.h"
#include "pluginhost/PluginHost.h"
#include "pluginhost/QSettingsStore.h"

namespace zoqtest {

// Forwards to a store and logs "TestSettings: destroyed <scope>" when it goes,
// so a test sees when a plug-in's context (which owns it) was destroyed.
class TracingSettings final : public ISettings {
public:
    // Takes ownership of the inner store; the logger is held by reference and must outlive this
    // object.
    TracingSettings(std::unique_ptr<ISettings> inner, std::string scope, ILogger& logger)
        : inner_(std::move(inner))
        , scope_(std::move(scope))
        , logger_(logger)
    {
    }
    // The destruction message goes to the shared logger, so a test can tell from the log when the
    // context that owned this store was destroyed.
    ~TracingSettings() override { logger_.log(LogLevel::Debug, "TestSettings: destroyed " + scope_); }

    // Every member forwards to the inner store unchanged; tracing only adds the destruction log.
    bool contains(std::string_view key) const override { return inner_->contains(key); }
    void remove(std::string_view key) override { inner_->remove(key); }
    bool getBool(std::string_view key, bool fallback) const override { return inner_->getBool(key, fallback); }
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const override
    {
        return inner_->getInt(key, fallback);
    }
    double getDouble(std::string_view key, double fallback) const override { return inner_->getDouble(key, fallback); }
    std::string getString(std::string_view key, std::string_view fallback) const override
    {
        return inner_->getString(key, fallback);
    }
    ByteList getBytes(std::string_view key) const override { return inner_->getBytes(key); }
    void setBool(std::string_view key, bool value) override { inner_->setBool(key, value); }
    void setInt(std::string_view key, std::int64_t value) override { inner_->setInt(key, value); }
    void setDouble(std::string_view key, double value) override { inner_->setDouble(key, value); }
    void setString(std::string_view key, std::string_view value) override { inner_->setString(key, value); }
    void setBytes(std::string_view key, ByteList const& value) override { inner_->setBytes(key, value); }
    void sync() override { inner_->sync(); }

private:
    std::unique_ptr<ISettings> inner_;
    std::string scope_;
    ILogger& logger_;
};

// Keeps one QSettings over the INI file; every scoped store made here refers to that same object.
class IniSettingsBackend final : public ZOQ::plugin_host::ISettingsBackend {
public:
    IniSettingsBackend(QString const& path, ILogger& logger)
        : settings_(path, QSettings::IniFormat)
        , logger_(logger)
    {
    }
    std::unique_ptr<ISettings> createScoped(std::string_view scope) override
    {
        // The scope is copied into owned strings because the string_view need not outlive this
        // call.
        return std::make_unique<TracingSettings>(
            std::make_unique<ZOQ::plugin_host::detail::QSettingsStore>(settings_, std::string(scope)),
            std::string(scope), logger_);
    }
    QSettings& settings() { return settings_; }

private:
    QSettings settings_;
    ILogger& logger_;
};

struct HostFixture {
    QTemporaryDir temp;
    RecordingLogger logger;
    StubEditorService editor;
    RecordingMenuBridge menus;
    RecordingDockBridge docks;
    RecordingDocumentTabBridge tabs;
    // Declared after temp and logger, which its initializer uses; members are built in declaration
    // order, so moving this line above them would read them before they exist.
    std::unique_ptr<IniSettingsBackend> backend = std::make_unique<IniSettingsBackend>(temp.filePath("settings.ini"),
                                                                                       logger);

    // With withSettings false the record has no settings backend, so the host runs without
    // settings.
    ZOQ::plugin_host::PluginHostServices services(bool withSettings = true)
    {
        ZOQ::plugin_host::PluginHostServices s;
        s.editor = &editor;
        s.logger = &logger;
        s.menuBridge = &menus;
        s.dockBridge = &docks;
        s.documentTabBridge = &tabs;
        s.settingsBackend = withSettings ? backend.get() : nullptr;
        // Only paths under the temporary folder are set here; nothing creates these folders.
        s.pluginDataRoot = temp.filePath("data").toStdString();
        s.userPluginsDir = temp.filePath("user").toStdString();
        return s;
    }

    std::unique_ptr<ZOQ::plugin_host::detail::PluginHost> host(bool withSettings = true)
    {
        return std::make_unique<ZOQ::plugin_host::detail::PluginHost>(services(withSettings));
    }

    // A fresh plug-in folder under the temporary folder with these plug-ins.
    QString folder(QString const& name, QStringList const& plugins)
    {
        QString const dir = temp.filePath(name);
        // mkpath creates missing parent folders, and placePlugin then adds each named plug-in to
        // the folder.
        QDir().mkpath(dir);
        for (QString const& plugin : plugins)
            placePlugin(dir, plugin);
        return dir;
    }

    // Log lines from position `from` on whose text starts with `prefix`.
    std::vector<std::string> linesFrom(std::size_t from, std::string const& prefix = {})
    {
        std::vector<std::string> result;
        // Starting at from lets a test skip older lines; an empty prefix matches every line, and a
        // from at or past the end returns an empty list.
        for (std::size_t i = from; i < logger.entries.size(); ++i) {
            if (logger.entries[i].second.starts_with(prefix))
                result.push_back(logger.entries[i].second);
        }
        return result;
    }
};

} // namespace zoqtest
