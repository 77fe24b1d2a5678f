/*
 * Drives DeclarativeFormBuilder over forms parsed from JSON text, with an in-memory settings store
 * and callbacks that record which click and change handlers fire. Fixture parses the text, fills
 * Deps and builds the form; each test then either operates the built Qt widgets directly or calls
 * getValue, setValue and appendValue by id, and checks the store and the recorded calls. Cases
 * cover "settings:" bindings, number parsing and clamping, duplicate ids, Markdown transcripts and
 * their link filter, and a root widget deleted outside the builder.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>

#include <memory>

#include "forms/DeclarativeFormBuilder.h"
#include "pluginhost/InMemorySettings.h"

using namespace ZOQ;

namespace {

// clicks holds handler names, and changes holds (handler, value) pairs, both in the order they
// fired.
struct Recorded {
    std::vector<std::string> clicks;
    std::vector<std::pair<std::string, std::string>> changes;
};

// The callbacks capture this, so a Fixture must stay where it was built; a copy would still record
// into the original.
struct Fixture {
    plugin_host::detail::InMemorySettings store;
    Recorded recorded;
    std::unique_ptr<DeclarativeFormBuilder> builder;

    // withStore false leaves deps.settings null, which the last test uses to check that nothing is
    // bound; a form that fails to parse stops the whole run through qFatal.
    explicit Fixture(std::string_view json, bool withStore = true)
    {
        const auto node = declarativeform::parse(json, nullptr);
        if (!node)
            qFatal("form does not parse");
        DeclarativeFormBuilder::Deps deps;
        deps.settings = withStore ? &store : nullptr;
        deps.onClick = [this](std::string_view handler) { recorded.clicks.emplace_back(handler); };
        deps.onChange = [this](std::string_view handler, std::string_view value) {
            // The store is written before the owner hears of the change.
            recorded.changes.emplace_back(std::string(handler), std::string(value));
        };
        builder = std::make_unique<DeclarativeFormBuilder>(*node, std::move(deps));
    }
};

// count's default of 9 lies above its max of 5, list has no default, and the "mute" button has no
// on_click handler.
constexpr const char* kSettingsForm = R"({"type": "Column", "children": [
    {"type": "Checkbox", "id": "wrap", "label": "Wrap", "default": true, "binds": "settings:wrap", "on_change": "wrapChanged"},
    {"type": "LineEdit", "id": "name", "binds": "settings:name", "default": "anon", "on_change": "nameChanged"},
    {"type": "NumberSpin", "id": "count", "binds": "settings:count", "min": -5, "max": 5, "default": 9},
    {"type": "ComboBox", "id": "mode", "binds": "settings:mode", "items": ["a", "b"], "default": "b", "on_change": "modeChanged"},
    {"type": "List", "id": "list", "binds": "settings:list", "items": ["a", "b"], "on_change": "picked"},
    {"type": "Button", "id": "go", "text": "Go", "on_click": "goClicked"},
    {"type": "Button", "id": "mute", "text": "Mute"}]})";

} // namespace

class TestDeclarativeBuilder : public QObject {
    Q_OBJECT

private slots:
    void boundControlsStartFromTheStoreAndWriteBack()
    {
        Fixture f(kSettingsForm);
        // Building reads the defaults: count shows 5 because 9 is clamped to its max, and list
        // starts with no selection.
        QCOMPARE(f.builder->getValue("wrap").value(), std::string("true"));
        QCOMPARE(f.builder->getValue("name").value(), std::string("anon"));
        QCOMPARE(f.builder->getValue("count").value(), std::string("5"));
        QCOMPARE(f.builder->getValue("mode").value(), std::string("b"));
        QCOMPARE(f.builder->getValue("list").value(), std::string());
        QVERIFY(f.recorded.changes.empty()); // building reports nothing

        auto* box = f.builder->root()->findChild<QCheckBox*>();
        // A user click writes the new state to the store under "wrap" and reports "false" to
        // wrapChanged.
        box->click();
        QCOMPARE(f.store.getBool("wrap", true), false);
        QCOMPARE(f.recorded.changes.back(), (std::pair<std::string, std::string>{"wrapChanged", "false"}));

        auto* list = f.builder->root()->findChild<QListWidget*>();
        // Picking a list row is reported to "picked", yet nothing is stored under "list".
        list->setCurrentRow(1);
        QCOMPARE(f.recorded.changes.back(), (std::pair<std::string, std::string>{"picked", "b"}));
        QVERIFY(!f.store.contains("list"));

        f.builder->root()->findChild<QSpinBox*>()->setValue(-3);
        QCOMPARE(f.store.getInt("count", 0), -3);

        const auto buttons = f.builder->root()->findChildren<QPushButton*>();
        // Both buttons are clicked, but only "go" has a handler, so a single name is recorded.
        for (QPushButton* button : buttons)
            button->click();
        QCOMPARE(f.recorded.clicks, (std::vector<std::string>{"goClicked"}));
    }

    void storedValuesAreRead()
    {
        // This first fixture only supplies the store; the values are written after the build and
        // then read by a second builder made from the same form.
        Fixture again(R"({"type": "Row", "children": [
            {"type": "NumberSpin", "id": "n", "binds": "settings:n", "max": 10000000000},
            {"type": "ComboBox", "id": "c", "binds": "settings:c", "items": ["x", "y"]}]})");
        again.store.setInt("n", 5000000000);
        again.store.setString("c", "y");
        // A fresh build over the same store reads what it holds.
        const auto node = declarativeform::parse(R"({"type": "Row", "children": [
            {"type": "NumberSpin", "id": "n", "binds": "settings:n", "max": 10000000000},
            {"type": "ComboBox", "id": "c", "binds": "settings:c", "items": ["x", "y"]}]})",
                                                 nullptr);
        DeclarativeFormBuilder::Deps deps;
        deps.settings = &again.store;
        DeclarativeFormBuilder built(*node, std::move(deps));
        // Both the stored 5000000000 and the max of 10000000000 exceed int and are clamped to
        // 2147483647.
        QCOMPARE(built.getValue("n").value(), std::string("2147483647"));
        QCOMPARE(built.root()->findChild<QSpinBox*>()->maximum(), 2147483647);
        QCOMPARE(built.getValue("c").value(), std::string("y"));
    }

    // A binding needs the exact lowercase "settings:" prefix followed by a key; otherwise the form
    // default shows, typed text never reaches "key", and nothing is stored under an empty key.
    void bindingPrefixMustBeExact_data()
    {
        QTest::addColumn<QString>("binds");
        QTest::newRow("nothing after the colon") << QStringLiteral("settings:");
        QTest::newRow("capitals") << QStringLiteral("Settings:key");
        QTest::newRow("no prefix") << QStringLiteral("key");
    }

    void bindingPrefixMustBeExact()
    {
        QFETCH(QString, binds);
        const std::string json = "{\"type\": \"LineEdit\", \"id\": \"e\", \"default\": \"form\", \"binds\": \""
                                 + binds.toStdString() + "\"}";
        Fixture f(json);
        f.store.setString("key", "stored");
        QCOMPARE(f.builder->getValue("e").value(), std::string("form"));
        qobject_cast<QLineEdit*>(f.builder->root())->setText("typed");
        QCOMPARE(f.store.getString("key", ""), std::string("stored"));
        QVERIFY(!f.store.contains(""));
    }

    // Leading digits are read up to the first other character ("12abc" gives 12); '+' and leading
    // spaces are refused, twenty nines are too large, and the smallest 64-bit value is accepted
    // and shown as the int minimum; a refused text leaves the default 1.
    void setValueOnANumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("42") << QStringLiteral("42") << true << 42;
        QTest::newRow("12abc") << QStringLiteral("12abc") << true << 12;
        QTest::newRow("-7") << QStringLiteral("-7") << true << -7;
        QTest::newRow("plus") << QStringLiteral("+3") << false << 1;
        QTest::newRow("blank") << QStringLiteral(" 3") << false << 1;
        QTest::newRow("letters") << QStringLiteral("abc") << false << 1;
        QTest::newRow("lone minus") << QStringLiteral("-") << false << 1;
        QTest::newRow("empty") << QString() << false << 1;
        QTest::newRow("twenty nines") << QString(20, QLatin1Char('9')) << false << 1;
        QTest::newRow("min 64-bit") << QStringLiteral("-9223372036854775808") << true << -2147483647 - 1;
    }

    void setValueOnANumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        Fixture f(R"({"type": "NumberSpin", "id": "n", "default": 1, "binds": "settings:n", "on_change": "c"})");
        QCOMPARE(f.builder->setValue("n", text.toStdString()), ok);
        QCOMPARE(f.builder->getValue("n").value(), std::to_string(value));
        // setValue fires no change callback and writes nothing to the store.
        QVERIFY(f.recorded.changes.empty());
        QVERIFY(!f.store.contains("n"));
    }

    void setValueOnOtherKinds()
    {
        Fixture f(R"({"type": "Column", "id": "col", "children": [
            {"type": "Checkbox", "id": "box"},
            {"type": "ComboBox", "id": "combo", "items": ["a", "b"], "on_change": "c"},
            {"type": "List", "id": "list", "items": ["a", "b"]},
            {"type": "Label", "id": "label", "text": "L"}]})");
        // Only lowercase "yes", "on", "1" and "true" check the box; capitals, "0" and "" uncheck
        // it, and every one of these calls reports success.
        for (const char* on : {"yes", "on", "1", "true"}) {
            QVERIFY(f.builder->setValue("box", "0"));
            QVERIFY(f.builder->setValue("box", on));
            QCOMPARE(f.builder->getValue("box").value(), std::string("true"));
        }
        for (const char* off : {"YES", "ON", "0", ""}) {
            QVERIFY(f.builder->setValue("box", "true"));
            QVERIFY(f.builder->setValue("box", off));
            QCOMPARE(f.builder->getValue("box").value(), std::string("false"));
        }
        QVERIFY(f.builder->setValue("combo", "b"));
        QCOMPARE(f.builder->getValue("combo").value(), std::string("b"));
        // A text that names no item is refused and changes nothing.
        QVERIFY(!f.builder->setValue("combo", "B"));
        QVERIFY(!f.builder->setValue("combo", "c"));
        QCOMPARE(f.builder->getValue("combo").value(), std::string("b"));
        QVERIFY(f.builder->setValue("list", "b"));
        QCOMPARE(f.builder->getValue("list").value(), std::string("b"));
        QVERIFY(!f.builder->setValue("list", "c"));
        QCOMPARE(f.builder->getValue("list").value(), std::string("b"));
        // A label accepts setValue but not appendValue; the container "col" and the unknown
        // "nobody" have no value at all.
        QVERIFY(f.builder->setValue("label", "new"));
        QCOMPARE(f.builder->getValue("label").value(), std::string("new"));
        QVERIFY(!f.builder->setValue("col", "x"));
        QVERIFY(!f.builder->getValue("col"));
        QVERIFY(!f.builder->getValue("nobody"));
        QVERIFY(f.recorded.changes.empty());
        QVERIFY(!f.builder->appendValue("label", "x"));
    }

    void theLaterOfTwoEqualIdsWins()
    {
        Fixture f(R"({"type": "Column", "children": [
            {"type": "Label", "id": "same", "text": "first"}, {"type": "Label", "id": "same", "text": "second"}]})");
        // The id resolves to the later of the two labels, and allIds lists it just once.
        QCOMPARE(f.builder->getValue("same").value(), std::string("second"));
        QCOMPARE(f.builder->allIds(), (std::vector<std::string>{"same"}));
    }

    void transcriptsAppendAndRender()
    {
        Fixture f(R"({"type": "Transcript", "id": "t", "text": "**Hello**"})");
        QVERIFY(f.builder->appendValue("t", " world"));
        // Appended text joins the Markdown source that getValue returns, while the browser shows
        // the rendered "Hello world".
        QCOMPARE(f.builder->getValue("t").value(), std::string("**Hello** world"));
        auto* browser = qobject_cast<QTextBrowser*>(f.builder->root());
        QVERIFY(browser);
        QCOMPARE(browser->toPlainText().trimmed(), QStringLiteral("Hello world"));
        // A QTextDocument's character count includes the final paragraph separator, so count minus
        // one is the end position, where appending leaves the cursor.
        QCOMPARE(browser->textCursor().position(), browser->document()->characterCount() - 1);
        Fixture plain(R"({"type": "Transcript", "id": "t", "text": "**raw**", "markdown": false})");
        QCOMPARE(qobject_cast<QTextBrowser*>(plain.builder->root())->toPlainText(), QStringLiteral("**raw**"));
    }

    void transcriptLinksOpenOnlyWebPages()
    {
        // The system opener is replaced for the schemes a link might carry.
        for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "recordUrl");
        Fixture f("{\"type\": \"Transcript\", \"id\": \"t\", \"text\": \"[a](https://example.org) "
                  "[b](file:///etc/passwd)\"}");
        auto* browser = qobject_cast<QTextBrowser*>(f.builder->root());
        // The browser's own link opening is off, so a link reaches QDesktopServices only if the
        // builder passes it on.
        QVERIFY(!browser->openExternalLinks());
        QVERIFY(!browser->openLinks());
        for (const char* url : {"https://example.org", "http://example.org/x", "file:///etc/passwd",
                                "javascript:alert(1)", "mailto:someone@example.org"})
            emit browser->anchorClicked(QUrl(QString::fromLatin1(url)));
        // Of the five clicked links, only the http and https ones reach the handlers; file,
        // javascript and mailto are not opened.
        QCOMPARE(urlsOpened, (QStringList{"https://example.org", "http://example.org/x"}));
        // The handlers are removed again, so later code uses the system opener.
        for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void aDeletedRootReadsAsAbsent()
    {
        Fixture f(R"({"type": "Column", "children": [{"type": "LineEdit", "id": "e"}]})");
        auto* parent = new QWidget;
        // The root is given a parent and deleted along with it, without the builder being told.
        f.builder->root()->setParent(parent);
        delete parent;
        QVERIFY(!f.builder->root());
        QVERIFY(!f.builder->getValue("e"));
        QVERIFY(!f.builder->setValue("e", "x"));
        // root() reads as null afterwards, reads and writes by id fail, and deleteRoot on the gone
        // root leaves no ids behind.
        f.builder->deleteRoot();
        QVERIFY(f.builder->allIds().empty());
    }

    void withoutAStoreNothingIsBound()
    {
        Fixture f(kSettingsForm, false);
        // Without a store, the default still shows, and the change callback still fires when the
        // user types.
        QCOMPARE(f.builder->getValue("name").value(), std::string("anon"));
        f.builder->root()->findChild<QLineEdit*>()->setText("typed");
        QCOMPARE(f.recorded.changes.back(), (std::pair<std::string, std::string>{"nameChanged", "typed"}));
    }

public slots:
    // A public slot, so setUrlHandler can call it by the name "recordUrl".
    void recordUrl(const QUrl& url) { urlsOpened << url.toString(); }

private:
    QStringList urlsOpened;
};

// The forms build real widgets, so the test needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestDeclarativeBuilder)
#include "tst_declarativebuilder.moc"
