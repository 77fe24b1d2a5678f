/*
 * Records what the plug-in registries ask of the main window's bridges, so a test can check a
 * whole sequence of calls as text. Most bridge calls append one line to the bridge's public calls
 * vector. The dock and tab bridges also keep the factories they were given and some per-id state,
 * and their query methods answer from that state. Const query methods count how often they were
 * asked in mutable counters. QtTimerScheduler hands out a scheduling function that arms real
 * single-shot Qt timers, which fire only while an event loop runs. joined, messagesAt and errorsOf
 * turn recorded lines and logger entries into values that QCOMPARE can compare.
 */
#pragma once

// Recording stand-ins for the main window's bridges, and helpers that the
// registry tests share: a Qt timer scheduler and views of the captured log.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "StubServices.h"
#include "pluginhost/IDockBridge.h"
#include "pluginhost/IDocumentTabBridge.h"
#include "pluginhost/ILanguageBridge.h"
#include "pluginhost/IMenuBridge.h"

namespace zoqtest {

// Every call as one line of text, e.g. "item 1 Tools/Run run 1000".
class RecordingMenuBridge final : public ZOQ::plugin_host::IMenuBridge {
public:
    void onMenuItemAdded(std::uint64_t id, std::string const& path, std::string const& command, int priority) override
    {
        calls.push_back("item " + std::to_string(id) + " " + path + " " + command + " " + std::to_string(priority));
    }
    void onSeparatorAdded(std::uint64_t id, std::string const& path, int priority) override
    {
        calls.push_back("separator " + std::to_string(id) + " " + path + " " + std::to_string(priority));
    }
    // Items and separators produce the same removal line, so the line alone does not say which
    // kind was removed.
    void onMenuEntryRemoved(std::uint64_t id) override { calls.push_back("removed " + std::to_string(id)); }
    void onMenuItemCheckedChanged(std::uint64_t id, bool on) override
    {
        calls.push_back("checked " + std::to_string(id) + (on ? " on" : " off"));
    }
    void onMenuItemEnabledChanged(std::uint64_t id, bool on) override
    {
        calls.push_back("enabled " + std::to_string(id) + (on ? " on" : " off"));
    }
    void setTopLevelMenuPriority(std::string const& title, int priority) override
    {
        calls.push_back("bar " + title + " " + std::to_string(priority));
    }
    void applyTopLevelMenuOrder() override { calls.push_back("order"); }

    // Lines are appended in call order and the bridge never clears them.
    std::vector<std::string> calls;
};

class RecordingDockBridge final : public ZOQ::plugin_host::IDockBridge {
public:
    struct Panel {
        ZOQ::plugin::DockPanelDescriptor descriptor;
        std::unique_ptr<ZOQ::plugin::IDockPanelFactory> factory;
        bool visible = false;
    };

    // The factory is kept in panels, so a test can still use it after the call. A second add with
    // the same id replaces the earlier panel and destroys its factory. The panel's starting
    // visibility comes from descriptor.initiallyVisible.
    void onDockPanelAdded(std::uint64_t id, ZOQ::plugin::DockPanelDescriptor const& descriptor,
                          std::unique_ptr<ZOQ::plugin::IDockPanelFactory> factory) override
    {
        calls.push_back("added " + std::to_string(id) + " " + descriptor.id);
        bool const visible = descriptor.initiallyVisible;
        panels[id] = Panel{descriptor, std::move(factory), visible};
    }
    // The bookkeeping is the same as in onDockPanelAdded. Only the recorded line differs, so a
    // test can tell the two routes apart from calls alone.
    void onDockPanelAddedMadeWhenShown(std::uint64_t id, ZOQ::plugin::DockPanelDescriptor const& descriptor,
                                       std::unique_ptr<ZOQ::plugin::IDockPanelFactory> factory) override
    {
        calls.push_back("added when shown " + std::to_string(id) + " " + descriptor.id);
        panels[id] = Panel{descriptor, std::move(factory), descriptor.initiallyVisible};
    }
    void onDockPanelRemoved(std::uint64_t id) override
    {
        calls.push_back("removed " + std::to_string(id));
        // Erasing the panel destroys its stored factory. An unknown id still records a line.
        panels.erase(id);
    }
    void onDockPanelVisibilityChanged(std::uint64_t id, bool visible) override
    {
        calls.push_back("visible " + std::to_string(id) + (visible ? " on" : " off"));
        // operator[] creates a default Panel for an id that was never added. A visibility change
        // for an unknown id therefore leaves an entry without a factory, and isDockPanelVisible
        // later reports that visibility.
        panels[id].visible = visible;
    }
    // Every query is counted, including queries for unknown ids, which answer false.
    bool isDockPanelVisible(std::uint64_t id) const override
    {
        ++visibilityQueries;
        auto found = panels.find(id);
        return found != panels.end() && found->second.visible;
    }

    std::vector<std::string> calls;
    std::map<std::uint64_t, Panel> panels;
    mutable int visibilityQueries = 0;
};

class RecordingDocumentTabBridge final : public ZOQ::plugin_host::IDocumentTabBridge {
public:
    // Factories are keyed by token id. Registering the same token again replaces and destroys the
    // earlier factory.
    void onTabTypeRegistered(std::uint64_t tokenId, ZOQ::plugin::DocumentTabTypeDescriptor const& descriptor,
                             std::unique_ptr<ZOQ::plugin::IDocumentTabFactory> factory) override
    {
        calls.push_back("type " + std::to_string(tokenId) + " " + descriptor.typeId);
        factories[tokenId] = std::move(factory);
    }
    void onTabTypeUnregistered(std::uint64_t tokenId) override
    {
        calls.push_back("untype " + std::to_string(tokenId));
        factories.erase(tokenId);
    }
    // Parameters are appended in the iteration order of params.values. Ids start at nextTabId and
    // go up by one each time. For example, the first open of "notes" with file=a records "open
    // notes file=a" and returns 100, and the next open returns 101.
    std::uint64_t onOpenTabRequested(std::string const& typeId, ZOQ::plugin::DocumentTabOpenParams params) override
    {
        std::string call = "open " + typeId;
        for (auto const& [key, value] : params.values)
            call += " " + key + "=" + value;
        calls.push_back(call);
        std::uint64_t const id = nextTabId++;
        openTabs.insert(id);
        snapshot.push_back(ZOQ::plugin::OpenDocumentTabState{typeId, std::move(params)});
        return id;
    }
    bool isTabOpen(std::uint64_t tabId) const override
    {
        ++queries;
        return openTabs.count(tabId) != 0;
    }
    void activateTab(std::uint64_t tabId) override { calls.push_back("activate " + std::to_string(tabId)); }
    // Closing removes the id from openTabs but not from snapshot, so snapshotOpenTabs still lists
    // closed tabs. An unknown id is still recorded and returns false.
    bool closeTab(std::uint64_t tabId) override
    {
        calls.push_back("close " + std::to_string(tabId));
        return openTabs.erase(tabId) != 0;
    }
    // Returns every tab ever opened, in opening order, and records nothing.
    std::vector<ZOQ::plugin::OpenDocumentTabState> snapshotOpenTabs() const override { return snapshot; }

    std::vector<std::string> calls;
    std::map<std::uint64_t, std::unique_ptr<ZOQ::plugin::IDocumentTabFactory>> factories;
    std::set<std::uint64_t> openTabs;
    std::vector<ZOQ::plugin::OpenDocumentTabState> snapshot;
    std::uint64_t nextTabId = 100;
    mutable int queries = 0;
};

// A catalogue of languages; accepts definitions unless told otherwise.
class RecordingLanguageBridge final : public ZOQ::plugin_host::ILanguageBridge {
public:
    std::vector<ZOQ::plugin::LanguageSummary> availableLanguages() const override { return languages; }
    // Document id 0 gets an empty language and every other id gets "cpp". The call is recorded
    // even though the method is const, which is why calls is mutable.
    std::string languageFor(std::uint64_t doc) const override
    {
        calls.push_back("languageFor " + std::to_string(doc));
        return doc == 0 ? std::string() : "cpp";
    }
    bool setLanguageFor(std::uint64_t doc, std::string_view id) override
    {
        calls.push_back("set " + std::to_string(doc) + " " + std::string(id));
        return true;
    }
    bool autoDetectFor(std::uint64_t doc) override
    {
        calls.push_back("detect " + std::to_string(doc));
        return true;
    }
    // The registration is recorded even when it is refused. Setting accept to false makes every
    // later registration report failure.
    bool onLanguageRegistered(std::uint64_t tokenId, ZOQ::plugin::LanguageDefinition const& definition) override
    {
        calls.push_back("register " + std::to_string(tokenId) + " " + definition.id);
        return accept;
    }
    void onLanguageUnregistered(std::uint64_t tokenId) override
    {
        calls.push_back("unregister " + std::to_string(tokenId));
    }

    std::vector<ZOQ::plugin::LanguageSummary> languages;
    bool accept = true;
    mutable std::vector<std::string> calls;
};

// A time-out scheduler over real single-shot Qt timers, counting what it was given.
struct QtTimerScheduler {
    // Timers are tied to context, so destroying the scheduler destroys context and Qt drops any
    // callbacks still pending.
    QObject context;
    int scheduled = 0;
    int fired = 0;
    std::vector<int> delays;

    std::function<void(int, std::function<void()>)> function()
    {
        // The lambda captures this, so the scheduler must outlive every copy of the returned
        // function.
        return [this](int ms, std::function<void()> callback) {
            ++scheduled;
            delays.push_back(ms);
            // fired is incremented only after the callback returns, so inside a callback it still
            // shows the earlier count.
            QTimer::singleShot(ms, &context, [this, callback = std::move(callback)] {
                callback();
                ++fired;
            });
        };
    }
};

// Lines joined with " | ", so that QCOMPARE shows both sides when they differ.
inline QString joined(std::vector<std::string> const& lines)
{
    // For example, {"a", "b"} gives "a | b", and an empty vector gives an empty string.
    QStringList parts;
    for (auto const& line : lines)
        parts << QString::fromStdString(line);
    return parts.join(QStringLiteral(" | "));
}

inline std::vector<std::string> messagesAt(RecordingLogger& logger, LogLevel level)
{
    // Holds the logger's own mutex for the whole scan and returns copies, so the result stays
    // usable after the lock is released.
    std::lock_guard lock(logger.mutex);
    std::vector<std::string> result;
    for (auto const& [l, text] : logger.entries)
        if (l == level)
            result.push_back(text);
    return result;
}

inline std::vector<std::string> errorsOf(RecordingLogger& logger)
{
    // Keeps only Error-level entries. Warnings and debug lines are left out.
    return messagesAt(logger, LogLevel::Error);
}

} // namespace zoqtest
