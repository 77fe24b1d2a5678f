/*
 * Drives the declarative form parser with JSON snippets and checks both the error code it reports
 * and the node it builds. Table-driven rows fix which inputs fail and with which code. Direct
 * cases then check field defaults, how children are read, how mistyped or out-of-range values fall
 * back, and how combo items are collected. Every call goes through parse, which takes the text as
 * a string view and an optional error pointer; kindName is checked on its own.
 */
#include <QtTest>

#include <limits>

#include "forms/DeclarativeForm.h"

using namespace ZOQ::declarativeform;

// Registers the error enum with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(ZOQ::declarativeform::FormParseError)

class TestDeclarativeForm : public QObject {
    Q_OBJECT

private slots:
    void errorCodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Code 0 means success. The failing rows group as follows: 1 for unparsable text, 2 when
        // the top level is not an object, 3 when "type" is missing or not a string, 4 for a type
        // name that is not known, 5 for a Button whose text is missing, empty or not a string, and
        // 6 for children that are not an array of objects.
        QTest::addColumn<int>("code");
        QTest::newRow("empty text") << QByteArray() << 1;
        QTest::newRow("lone brace") << QByteArray("{") << 1;
        QTest::newRow("array") << QByteArray("[]") << 2;
        QTest::newRow("empty object") << QByteArray("{}") << 3;
        QTest::newRow("type is a number") << QByteArray(R"({"type": 5})") << 3;
        // Type names match case-sensitively, so of the three spellings only "Checkbox" in the row
        // below passes.
        QTest::newRow("lower-case checkbox") << QByteArray(R"({"type": "checkbox"})") << 4;
        QTest::newRow("CheckBox") << QByteArray(R"({"type": "CheckBox"})") << 4;
        QTest::newRow("label") << QByteArray(R"({"type": "label"})") << 4;
        QTest::newRow("Checkbox") << QByteArray(R"({"type": "Checkbox"})") << 0;
        QTest::newRow("button without text") << QByteArray(R"({"type": "Button"})") << 5;
        QTest::newRow("button with empty text") << QByteArray(R"({"type": "Button", "text": ""})") << 5;
        QTest::newRow("button with a number") << QByteArray(R"({"type": "Button", "text": 3})") << 5;
        QTest::newRow("button with text") << QByteArray(R"({"type": "Button", "text": "Go"})") << 0;
        // "children" on a Label is not looked at, so even a number there parses. On a container, a
        // null or missing list is accepted; only a present non-array value, or an element that is
        // not an object, gives 6.
        QTest::newRow("label with children") << QByteArray(R"({"type": "Label", "children": 7})") << 0;
        QTest::newRow("column with null children") << QByteArray(R"({"type": "Column", "children": null})") << 0;
        QTest::newRow("column without children") << QByteArray(R"({"type": "Column"})") << 0;
        QTest::newRow("children object") << QByteArray(R"({"type": "Column", "children": {}})") << 6;
        QTest::newRow("child is a number") << QByteArray(R"({"type": "Row", "children": [1]})") << 6;
        // An error from a nested child surfaces unchanged: here it comes from the second element
        // after the first one parsed, and below it comes from two levels down.
        QTest::newRow("second child unknown")
            << QByteArray(R"({"type": "Group", "children": [{"type": "Label"}, {"type": "Slider"}]})") << 4;
        QTest::newRow("deep button without text")
            << QByteArray(R"({"type": "Column", "children": [{"type": "Row", "children": [{"type": "Button"}]}]})")
            << 5;
    }

    void errorCodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, code);
        // Starting from a nonzero value shows that a successful parse writes 0 back rather than
        // leaving the old code in place.
        FormParseError error = FormParseError::BadChildren;
        const std::optional<FormNode> node = parse(std::string_view(json.constData(), json.size()), &error);
        QCOMPARE(static_cast<int>(error), code);
        // A node comes back exactly when the code is 0.
        QCOMPARE(node.has_value(), code == 0);
        // The same text parsed with a null error pointer must succeed or fail just the same.
        QCOMPARE(parse(std::string_view(json.constData(), json.size()), nullptr).has_value(), code == 0);
    }

    void buttonDefaults()
    {
        const auto node = parse(R"({"type": "Button", "text": "Go"})", nullptr);
        QVERIFY(node);
        QCOMPARE(node->kind, ControlKind::Button);
        // A Button given only its text leaves id and onClick empty.
        QVERIFY(node->id.empty());
        QVERIFY(node->onClick.empty());
    }

    void childrenAreReadInOrder()
    {
        const auto node = parse(R"({"type": "Group", "title": "Options", "id": "g", "children": [
            {"type": "Label", "text": "one", "id": "a", "children": [{"type": "Label"}]},
            {"type": "LineEdit", "placeholder": "name", "default": "x", "binds": "settings:name", "on_change": "typed"}]})",
                                nullptr);
        QVERIFY(node);
        QCOMPARE(node->title, std::string("Options"));
        QCOMPARE(node->children.size(), std::size_t(2));
        QCOMPARE(node->children[0].text, std::string("one"));
        // The Label's own children array is dropped, so the first child has none.
        QVERIFY(node->children[0].children.empty());
        QCOMPARE(node->children[1].placeholder, std::string("name"));
        // "default" on a LineEdit lands in defaultText, and the snake-case "on_change" lands in
        // onChange.
        QCOMPARE(node->children[1].defaultText, std::string("x"));
        QCOMPARE(node->children[1].binds, std::string("settings:name"));
        QCOMPARE(node->children[1].onChange, std::string("typed"));
    }

    void numberSpinValues_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<qint64>("step");
        const qint64 lo = std::numeric_limits<qint64>::min();
        const qint64 hi = std::numeric_limits<qint64>::max();
        // With nothing given, the value is 0, the range spans all of qint64 and the step is 1.
        QTest::newRow("nothing") << QByteArray() << qint64(0) << lo << hi << qint64(1);
        // A step of zero, a negative step or a step given as text falls back to 1. A fractional
        // step is cut to its integer part, so 2.9 gives 2.
        QTest::newRow("step 0") << QByteArray(R"(, "step": 0)") << qint64(0) << lo << hi << qint64(1);
        QTest::newRow("step -3") << QByteArray(R"(, "step": -3)") << qint64(0) << lo << hi << qint64(1);
        QTest::newRow("step text") << QByteArray(R"(, "step": "4")") << qint64(0) << lo << hi << qint64(1);
        QTest::newRow("step 2.9") << QByteArray(R"(, "step": 2.9)") << qint64(0) << lo << hi << qint64(2);
        // A min given as text becomes 0, not the qint64 minimum it has when absent.
        QTest::newRow("min text") << QByteArray(R"(, "min": "5")") << qint64(0) << qint64(0) << hi << qint64(1);
        // -2.5 truncates toward zero to -2, not down to -3.
        QTest::newRow("default -2.5") << QByteArray(R"(, "default": -2.5)") << qint64(-2) << lo << hi << qint64(1);
        // A max beyond qint64, such as 1e30, is dropped and the full maximum stays.
        QTest::newRow("huge max") << QByteArray(R"(, "max": 1e30)") << qint64(0) << lo << hi << qint64(1);
        // A default of 9 outside -5..5 is kept as 9, not clamped into the range.
        QTest::newRow("range") << QByteArray(R"(, "min": -5, "max": 5, "default": 9)") << qint64(9) << qint64(-5)
                               << qint64(5) << qint64(1);
    }

    void numberSpinValues()
    {
        QFETCH(QByteArray, extra);
        QFETCH(qint64, value);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(qint64, step);
        // Each row holds only extra members that start with a comma, spliced in after the type.
        const QByteArray json = R"({"type": "NumberSpin")" + extra + "}";
        const auto node = parse(std::string_view(json.constData(), json.size()), nullptr);
        QVERIFY(node);
        QCOMPARE(node->defaultValue, value);
        QCOMPARE(node->min, min);
        QCOMPARE(node->max, max);
        QCOMPARE(node->step, step);
    }

    void wrongTypesFallBack()
    {
        // On a Checkbox the string "true" does not count as checked. "text" is not stored, while
        // "label" is.
        auto box = parse(R"({"type": "Checkbox", "default": "true", "text": "ignored", "label": "L"})", nullptr);
        QVERIFY(box && !box->defaultChecked && box->text.empty() && box->label == "L");
        box = parse(R"({"type": "Checkbox", "default": true})", nullptr);
        QVERIFY(box && box->defaultChecked);
        // A markdown flag given as a string leaves markdown on; only a real false turns it off.
        auto transcript = parse(R"({"type": "Transcript", "markdown": "no"})", nullptr);
        QVERIFY(transcript && transcript->markdown);
        transcript = parse(R"({"type": "Transcript", "markdown": false, "text": "t"})", nullptr);
        QVERIFY(transcript && !transcript->markdown && transcript->text == "t");
        // A numeric id is ignored rather than turned into text.
        const auto numbered = parse(R"({"type": "Label", "id": 12})", nullptr);
        QVERIFY(numbered && numbered->id.empty());
    }

    void items()
    {
        // A string item is kept as is. An object contributes its "value" string, or an empty
        // string when it has none. Numbers, null, booleans and arrays are skipped, which leaves a,
        // b and "".
        const auto combo = parse(
            R"({"type": "ComboBox", "default": "b", "items": ["a", {"value": "b"}, 3, {"label": "x"}, null, true, [1]]})",
            nullptr);
        QVERIFY(combo);
        QCOMPARE(combo->items, (std::vector<std::string>{"a", "b", ""}));
        QCOMPARE(combo->defaultText, std::string("b"));
        // An "items" member that is not an array gives no items.
        const auto list = parse(R"({"type": "List", "items": "a"})", nullptr);
        QVERIFY(list && list->items.empty());
    }

    void kindNames()
    {
        QCOMPARE(kindName(ControlKind::Checkbox), std::string_view("Checkbox"));
        // Lookup is by value: 100 has a name here, while 8 and 99 yield "?".
        QCOMPARE(kindName(static_cast<ControlKind>(100)), std::string_view("Column"));
        QCOMPARE(kindName(static_cast<ControlKind>(8)), std::string_view("?"));
        QCOMPARE(kindName(static_cast<ControlKind>(99)), std::string_view("?"));
    }
};

QTEST_MAIN(TestDeclarativeForm)
#include "tst_declarativeform.moc"
