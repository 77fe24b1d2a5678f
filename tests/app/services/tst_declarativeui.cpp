/*
 * Tests the bridge that turns JSON form descriptions into plug-in dock panels and settings pages.
 * A panel created with a non-empty id is registered under that id, and getFormValue and
 * setFormValue reach its fields only while the panel object lives. A settings page builds one
 * widget, moves it into each dialog that asks, and writes to its store only on apply. depsWith
 * fills the FormDeps that carry the store and an optional change callback, and CountingStore wraps
 * an in-memory store so tests can count sync calls. Each slot makes its own bridge, so no test
 * sees another's registrations.
 */
#include <QtTest>

#include <QLineEdit>
#include <QPointer>

#include <memory>

#include "forms/DeclarativePanel.h"
#include "forms/DeclarativeSettingsPage.h"
#include "services/MainWindowDeclarativeUiBridge.h"
#include "pluginhost/InMemorySettings.h"

using namespace ZOQ;
using FormDeps = plugin_host::IDeclarativeUiBridge::FormDeps;

namespace {

// A line edit bound to the "query" key that reports changes under the handler name "typed", and a
// label "status" that starts as "idle"; the panel tests read and write both through the bridge.
constexpr const char* kPanelForm = R"({"type": "Column", "children": [
    {"type": "LineEdit", "id": "query", "binds": "settings:query", "on_change": "typed"},
    {"type": "Label", "id": "status", "text": "idle"}]})";

// Two fields bound to keys with defaults, "localhost" for the server and false for tls; the cancel
// test relies on "localhost" showing while the store has no "server" key.
constexpr const char* kPageForm = R"({"type": "Column", "children": [
    {"type": "LineEdit", "id": "server", "binds": "settings:server", "default": "localhost"},
    {"type": "Checkbox", "id": "tls", "binds": "settings:tls", "default": false}]})";

// A settings store that counts its syncs.
class CountingStore final : public plugin::ISettings {
public:
    bool contains(std::string_view key) const override { return inner.contains(key); }
    void remove(std::string_view key) override { inner.remove(key); }
    bool getBool(std::string_view key, bool fallback) const override { return inner.getBool(key, fallback); }
    std::int64_t getInt(std::string_view key, std::int64_t fallback) const override
    {
        return inner.getInt(key, fallback);
    }
    double getDouble(std::string_view key, double fallback) const override { return inner.getDouble(key, fallback); }
    std::string getString(std::string_view key, std::string_view fallback) const override
    {
        return inner.getString(key, fallback);
    }
    plugin::ByteList getBytes(std::string_view key) const override { return inner.getBytes(key); }
    void setBool(std::string_view key, bool value) override { inner.setBool(key, value); }
    void setInt(std::string_view key, std::int64_t value) override { inner.setInt(key, value); }
    void setDouble(std::string_view key, double value) override { inner.setDouble(key, value); }
    void setString(std::string_view key, std::string_view value) override { inner.setString(key, value); }
    void setBytes(std::string_view key, plugin::ByteList const& value) override { inner.setBytes(key, value); }
    // sync only counts and never forwards, so values live in inner either way and the test can
    // require exactly one sync per apply.
    void sync() override { ++syncs; }

    // Every getter and setter above forwards to this store.
    plugin_host::detail::InMemorySettings inner;
    int syncs = 0;
};

// When changes is given, each report is appended as "handler=value", so handler "typed" with text
// "typed" gives "typed=typed"; with null, onChange stays empty and nothing is recorded.
FormDeps depsWith(plugin::ISettings* settings, std::vector<std::string>* changes = nullptr)
{
    FormDeps deps;
    deps.settings = settings;
    if (changes) {
        deps.onChange = [changes](std::string_view handler, std::string_view value) {
            changes->push_back(std::string(handler) + "=" + std::string(value));
        };
    }
    return deps;
}

} // namespace

class TestDeclarativeUi : public QObject {
    Q_OBJECT

private slots:
    void panelsAreReachableByIdWhileTheyLive()
    {
        MainWindowDeclarativeUiBridge bridge;
        plugin_host::detail::InMemorySettings store;
        std::vector<std::string> changes;
        std::unique_ptr<plugin::IDockPanel> panel = bridge.createDockPanel("p", "Search", kPanelForm,
                                                                           depsWith(&store, &changes));
        QVERIFY(panel);
        QCOMPARE(panel->title(), std::string("Search"));
        QVERIFY(panel->nativeWidget());
        QCOMPARE(bridge.getFormValue("p", "status").value(), std::string("idle"));
        QVERIFY(bridge.setFormValue("p", "query", "words"));
        QCOMPARE(bridge.getFormValue("p", "query").value(), std::string("words"));
        QVERIFY(changes.empty()); // a value set by the plug-in is not reported back to it
        QVERIFY(!store.contains("query"));
        // Typing into the widget is a user edit: unlike setFormValue above, the test expects it
        // both reported through onChange and written to the bound "query" key.
        panel->nativeWidget()->findChild<QLineEdit*>()->setText("typed");
        QCOMPARE(changes, (std::vector<std::string>{"typed=typed"}));
        QCOMPARE(store.getString("query", ""), std::string("typed"));
        // An unknown field on a known panel and any field on an unknown panel both give an empty
        // optional, and setting on an unknown panel returns false.
        QVERIFY(!bridge.getFormValue("p", "nobody"));
        QVERIFY(!bridge.getFormValue("q", "status"));
        QVERIFY(!bridge.setFormValue("q", "status", "x"));

        // Destroying the panel object must drop its registration, so lookups under "p" fail
        // afterwards.
        panel.reset();
        QVERIFY(!bridge.getFormValue("p", "status"));
        QVERIFY(!bridge.setFormValue("p", "status", "x"));
    }

    void panelsWithoutIdOrWithBadFormsAreNotRegistered()
    {
        MainWindowDeclarativeUiBridge bridge;
        // An empty id still yields a working panel with a widget, but nothing is reachable under
        // "".
        auto anonymous = bridge.createDockPanel("", "Anonymous", kPanelForm, {});
        QVERIFY(anonymous && anonymous->nativeWidget());
        QVERIFY(!bridge.getFormValue("", "status"));
        anonymous.reset();
        // Unparseable JSON and a root object without a "type" both make creation return null and
        // leave nothing under "bad".
        QVERIFY(!bridge.createDockPanel("bad", "Bad", "{not json", {}));
        QVERIFY(!bridge.createDockPanel("bad", "Bad", R"({"children": []})", {}));
        QVERIFY(!bridge.panelFor("bad"));
    }

    void aRecreatedPanelKeepsItsEntry()
    {
        MainWindowDeclarativeUiBridge bridge;
        // The second panel under "p" takes over the id, so lookups read its label rather than the
        // first one's.
        auto first = bridge.createDockPanel("p", "One", R"({"type": "Label", "id": "l", "text": "first"})", {});
        auto second = bridge.createDockPanel("p", "Two", R"({"type": "Label", "id": "l", "text": "second"})", {});
        QCOMPARE(bridge.getFormValue("p", "l").value(), std::string("second"));
        first.reset(); // the old panel going must not take the new one's entry
        QCOMPARE(bridge.getFormValue("p", "l").value(), std::string("second"));
        second.reset();
        QVERIFY(!bridge.getFormValue("p", "l"));
    }

    void panelsMayOutliveTheBridge()
    {
        std::unique_ptr<plugin::IDockPanel> panel;
        {
            MainWindowDeclarativeUiBridge bridge;
            // The bridge is destroyed while the panel lives; the slot passes if destroying the
            // panel afterwards does not crash.
            panel = bridge.createDockPanel("p", "Late", kPanelForm, {});
        }
        panel.reset();
        QVERIFY(true);
    }

    void aPanelInADockLeavesItsWidgetToTheDock()
    {
        MainWindowDeclarativeUiBridge bridge;
        auto panel = bridge.createDockPanel("p", "Docked", kPanelForm, {});
        auto dock = std::make_unique<QWidget>();
        QPointer<QWidget> widget = panel->nativeWidget();
        // Once the widget has another parent, destroying the panel must leave it alive; the
        // QPointer shows it dies only with the dock.
        widget->setParent(dock.get());
        panel.reset();
        QVERIFY(widget);
        dock.reset();
        QVERIFY(!widget);
    }

    void settingsPagesBuildOnDemandAndReuseTheirWidget()
    {
        MainWindowDeclarativeUiBridge bridge;
        CountingStore store;
        // "[]" is not an object form, so no page is made.
        QVERIFY(!bridge.createSettingsPage("Plug-ins", "Bad", "[]", depsWith(&store)));
        std::unique_ptr<plugin::ISettingsPage> page = bridge.createSettingsPage("Plug-ins", "Server", kPageForm,
                                                                                depsWith(&store));
        QVERIFY(page);
        QCOMPARE(page->scope(), std::string());
        QCOMPARE(page->category(), std::string("Plug-ins"));
        QCOMPARE(page->title(), std::string("Server"));
        QWidget dialogOne;
        QWidget dialogTwo;
        QWidget* widget = page->createWidget(&dialogOne);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), &dialogOne);
        // A second createWidget returns the same widget, moved into the newer dialog instead of
        // rebuilt.
        QCOMPARE(page->createWidget(&dialogTwo), widget);
        QCOMPARE(widget->parentWidget(), &dialogTwo);
    }

    void applyCommitsAndCancelDiscards()
    {
        MainWindowDeclarativeUiBridge bridge;
        CountingStore store;
        auto page = bridge.createSettingsPage("Plug-ins", "Server", kPageForm, depsWith(&store));
        // The cast reaches hasPendingEdits and form(), which the plugin::ISettingsPage interface
        // does not offer.
        auto* typed = dynamic_cast<DeclarativeSettingsPage*>(page.get());
        QVERIFY(typed);

        // Opened, edited and cancelled: the store keeps what it had.
        page->reset();
        auto dialog = std::make_unique<QWidget>();
        page->createWidget(dialog.get())->findChild<QLineEdit*>()->setText("cancelled.example");
        QVERIFY(typed->hasPendingEdits());
        // Edits stay pending until apply, so the store still has no "server" key.
        QVERIFY(!store.contains("server"));
        dialog.reset();

        // Opened again: the edit is gone and the stored default shows.
        page->reset();
        dialog = std::make_unique<QWidget>();
        QWidget* widget = page->createWidget(dialog.get());
        // With nothing stored, reset brings back the form's default rather than the cancelled
        // text.
        QCOMPARE(typed->form()->getValue("server").value(), std::string("localhost"));
        widget->findChild<QLineEdit*>()->setText("applied.example");
        QCOMPARE(typed->form()->getValue("server").value(), std::string("applied.example"));
        // Apply writes the pending value, calls sync once and clears the pending state, as the
        // next three checks require.
        page->apply();
        QCOMPARE(store.getString("server", ""), std::string("applied.example"));
        QCOMPARE(store.syncs, 1);
        QVERIFY(!typed->hasPendingEdits());
        dialog.reset();

        page->reset();
        dialog = std::make_unique<QWidget>();
        page->createWidget(dialog.get());
        // After reset the field now shows the stored, applied value.
        QCOMPARE(typed->form()->getValue("server").value(), std::string("applied.example"));
    }

    void aPageWithoutStoreStillWorks()
    {
        MainWindowDeclarativeUiBridge bridge;
        // Empty FormDeps give no store and no callback; creating the widget, apply and reset must
        // still run.
        auto page = bridge.createSettingsPage("Plug-ins", "Plain", kPageForm, {});
        QWidget dialog;
        QVERIFY(page->createWidget(&dialog));
        page->apply();
        page->reset();
        QVERIFY(true);
    }
};

QTEST_MAIN(TestDeclarativeUi)
#include "tst_declarativeui.moc"
