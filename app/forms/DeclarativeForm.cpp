/*
 * Parses JSON text into a tree of FormNode controls. parse turns the bytes into a QJsonDocument
 * and requires an object at the top, then hands that object to readControl. readControl matches
 * the "type" string against the kKinds table, copies the fields shared by all controls and then
 * those of its kind; Column, Row and Group recurse through readChildren. The first error at any
 * depth stops the walk and travels unchanged up to parse, which reports it through the optional
 * out-pointer.
 */
#include "forms/DeclarativeForm.h"

#include <cmath>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace ZOQ::declarativeform {

namespace {

struct KindEntry {
    ControlKind kind;
    std::string_view name;
};

// Each kind appears here once. Both the parse lookup and kindName scan this table, so a kind's
// JSON name and its enum value stay paired in one place.
constexpr KindEntry kKinds[] = {
    {ControlKind::Label, "Label"},       {ControlKind::Button, "Button"},         {ControlKind::Checkbox, "Checkbox"},
    {ControlKind::LineEdit, "LineEdit"}, {ControlKind::NumberSpin, "NumberSpin"}, {ControlKind::ComboBox, "ComboBox"},
    {ControlKind::List, "List"},         {ControlKind::Transcript, "Transcript"}, {ControlKind::Column, "Column"},
    {ControlKind::Row, "Row"},           {ControlKind::Group, "Group"},
};

// A missing key and a non-string value such as a number both yield an empty string, so callers
// cannot tell an absent field from an empty one.
std::string textOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().toUtf8().toStdString() : std::string();
}

// Truncates toward zero and saturates at the 64-bit range.
std::int64_t toInt64(double value)
{
    // NaN fails every comparison below and would reach an undefined cast, so it is mapped to 0
    // first.
    if (std::isnan(value))
        return 0;
    constexpr double kTop = 9223372036854775807.0; // rounds up to 2^63
    // Since kTop equals 2^63, this test catches every double too large for the cast, and -kTop is
    // exactly the minimum. Example: 1e19 gives max, and -3.7 gives -3.
    if (value >= kTop)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kTop)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// A string entry is taken as is, and an object entry contributes its "value" string (empty if
// absent). Other entries are skipped, and a missing or non-array "items" leaves the list
// unchanged.
void readItems(const QJsonObject& object, FormNode& node)
{
    const QJsonValue items = object.value(QLatin1String("items"));
    if (!items.isArray())
        return;
    for (const QJsonValue& item : items.toArray()) {
        if (item.isString())
            node.items.push_back(item.toString().toUtf8().toStdString());
        else if (item.isObject())
            node.items.push_back(textOf(item.toObject(), "value"));
    }
}

// This forward declaration exists because readChildren and readControl call each other.
FormParseError readControl(const QJsonObject& object, FormNode& node);

FormParseError readChildren(const QJsonObject& object, FormNode& node)
{
    const QJsonValue children = object.value(QLatin1String("children"));
    // An absent or null "children" is treated as an empty container. Any other non-array value is
    // BadChildren.
    if (children.isUndefined() || children.isNull())
        return FormParseError::None;
    if (!children.isArray())
        return FormParseError::BadChildren;
    for (const QJsonValue& child : children.toArray()) {
        if (!child.isObject())
            return FormParseError::BadChildren;
        // Each child is parsed into a fresh node and appended only on success. The first failing
        // child's code is returned, and later children are not read.
        FormNode childNode;
        const FormParseError error = readControl(child.toObject(), childNode);
        if (error != FormParseError::None)
            return error;
        node.children.push_back(std::move(childNode));
    }
    return FormParseError::None;
}

FormParseError readControl(const QJsonObject& object, FormNode& node)
{
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return FormParseError::MissingType;
    const std::string typeName = type.toString().toUtf8().toStdString();
    bool known = false;
    // Matching is exact and case-sensitive: "label" gives UnknownType.
    for (const KindEntry& entry : kKinds) {
        if (entry.name == typeName) {
            node.kind = entry.kind;
            known = true;
            break;
        }
    }
    if (!known)
        return FormParseError::UnknownType;

    // These four strings are read for every kind, even kinds that never use them.
    node.id = textOf(object, "id");
    node.binds = textOf(object, "binds");
    node.onClick = textOf(object, "on_click");
    node.onChange = textOf(object, "on_change");

    switch (node.kind) {
    case ControlKind::Label:
        node.text = textOf(object, "text");
        break;
    case ControlKind::Button:
        node.text = textOf(object, "text");
        // A missing, non-string or empty "text" makes the whole parse fail.
        if (node.text.empty())
            return FormParseError::ButtonWithoutText;
        break;
    case ControlKind::Checkbox: {
        node.label = textOf(object, "label");
        const QJsonValue value = object.value(QLatin1String("default"));
        // Only a JSON true checks the box; the string "true" or the number 1 leaves it unchecked.
        node.defaultChecked = value.isBool() && value.toBool();
        break;
    }
    case ControlKind::LineEdit:
        node.placeholder = textOf(object, "placeholder");
        node.defaultText = textOf(object, "default");
        break;
    case ControlKind::NumberSpin: {
        const QJsonValue value = object.value(QLatin1String("default"));
        node.defaultValue = value.isDouble() ? toInt64(value.toDouble()) : 0;
        // An absent min or max keeps the FormNode default of the full 64-bit range. A present
        // non-number becomes 0; for example, {"max":"10"} sets max to 0.
        if (object.contains(QLatin1String("min"))) {
            const QJsonValue min = object.value(QLatin1String("min"));
            node.min = min.isDouble() ? toInt64(min.toDouble()) : 0;
        }
        if (object.contains(QLatin1String("max"))) {
            const QJsonValue max = object.value(QLatin1String("max"));
            node.max = max.isDouble() ? toInt64(max.toDouble()) : 0;
        }
        if (object.contains(QLatin1String("step"))) {
            const QJsonValue step = object.value(QLatin1String("step"));
            // A non-number step or one below 1 is forced to 1. Example: 2.9 truncates to 2, while
            // 0.5 truncates to 0 and is then raised to 1.
            node.step = step.isDouble() ? toInt64(step.toDouble()) : 1;
            if (node.step < 1)
                node.step = 1;
        }
        break;
    }
    case ControlKind::ComboBox:
        node.defaultText = textOf(object, "default");
        readItems(object, node);
        break;
    case ControlKind::List:
        readItems(object, node);
        break;
    case ControlKind::Transcript: {
        node.text = textOf(object, "text");
        const QJsonValue markdown = object.value(QLatin1String("markdown"));
        // Markdown stays on unless "markdown" is the JSON boolean false.
        node.markdown = markdown.isBool() ? markdown.toBool() : true;
        break;
    }
    case ControlKind::Group:
        node.title = textOf(object, "title");
        // Containers return readChildren's code directly; every other kind falls through to the
        // final None.
        return readChildren(object, node);
    case ControlKind::Column:
    case ControlKind::Row:
        return readChildren(object, node);
    }
    return FormParseError::None;
}

} // namespace

std::optional<FormNode> parse(std::string_view json, FormParseError* error)
{
    // Each failure writes its code only when error is non-null, and then returns no value.
    const auto fail = [error](FormParseError code) -> std::optional<FormNode> {
        if (error)
            *error = code;
        return std::nullopt;
    };
    QJsonParseError jsonError;
    // The QByteArray is built from the view's pointer and size, so the view needs no terminating
    // NUL.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())),
                                                           &jsonError);
    if (jsonError.error != QJsonParseError::NoError || document.isNull())
        return fail(FormParseError::InvalidJson);
    if (!document.isObject())
        return fail(FormParseError::NotAnObject);
    FormNode root;
    const FormParseError code = readControl(document.object(), root);
    if (code != FormParseError::None)
        return fail(code);
    if (error)
        *error = FormParseError::None;
    return root;
}

std::string_view kindName(ControlKind kind)
{
    for (const KindEntry& entry : kKinds) {
        if (entry.kind == kind)
            return entry.name;
    }
    return "?";
}

} // namespace ZOQ::declarativeform
