/*
 * Turns a FormNode tree into live Qt widgets, then serves reads and writes of their values by id.
 * The constructor calls build, which recurses through containers and creates one widget per node.
 * Build connects each widget's signal to a ChangeReport, which first writes any "settings:"
 * binding through deps.settings and then calls deps.onChange with the node's handler. Every node
 * with an id is recorded in controls. getValue, setValue and appendValue look controls up through
 * find and cast the widget according to the recorded kind.
 */
#include "forms/DeclarativeFormBuilder.h"

#include <algorithm>
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ZOQ {

using declarativeform::ControlKind;
using declarativeform::FormNode;

namespace declarativeform {

// Example: "settings:theme" yields "theme". "settings:" alone, "Settings:x" and "theme" all yield
// empty, because the size test requires at least one character after the prefix.
std::string bindingKey(std::string_view binds)
{
    constexpr std::string_view prefix = "settings:";
    if (binds.size() <= prefix.size() || binds.substr(0, prefix.size()) != prefix)
        return {};
    return std::string(binds.substr(prefix.size()));
}

std::optional<std::int64_t> readLeadingInteger(std::string_view text)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        at = 1;
    // A lone "-" or text that does not start with a digit yields no value; "12abc" reads as 12.
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    // Accumulate towards the negative side, which holds the larger magnitude.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // value is never positive, and (kMin + digit) / 10 rounds toward zero. So value * 10 -
        // digit stays at or above kMin exactly when this test passes. Example: with value
        // -922337203685477580, digit 8 passes and gives kMin, while digit 9 fails.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // A magnitude of 2^63 fits only as a negative number, so "9223372036854775808" reaches here
    // and is refused.
    if (value == kMin)
        return std::nullopt;
    return -value;
}

} // namespace declarativeform

namespace {

// Both overloads convert from pointer and size, so embedded NULs and unterminated views are
// converted in full.
QString qt(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Example: node.min at its default int64 minimum becomes INT_MIN for QSpinBox.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// What every change signal does: write the bound setting first, then tell
// the form's owner. Everything is captured at build time.
struct ChangeReport {
    std::string key;
    std::string handler;
    plugin::ISettings* settings = nullptr;
    std::function<void(std::string_view, std::string_view)> onChange;

    // A binding needs both a key and a store. Without a store, the control still reports changes
    // but writes nothing.
    bool bound() const { return !key.empty() && settings; }
    void report(std::string_view value) const
    {
        if (!handler.empty() && onChange)
            onChange(handler, value);
    }
};

// Children get stretch 0 and a trailing stretch of 1 takes the spare space, which packs the
// controls at the start of the column or row.
void addChildren(QBoxLayout* layout, const std::vector<QWidget*>& children)
{
    for (QWidget* child : children)
        layout->addWidget(child, 0);
    layout->addStretch(1);
}

} // namespace

bool DeclarativeFormBuilder::isOpenableLink(const QUrl& url)
{
    // The scheme comparison ignores case, so "HTTPS:" passes. File, mailto and scheme-less
    // relative links do not.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

DeclarativeFormBuilder::DeclarativeFormBuilder(FormNode const& node, Deps formDeps)
    : deps(std::move(formDeps))
{
    rootWidget = build(node);
}

DeclarativeFormBuilder::~DeclarativeFormBuilder()
{
    deleteRoot();
}

void DeclarativeFormBuilder::deleteRoot()
{
    // A parented root is left to its parent, which owns it in Qt. An already destroyed root reads
    // as null through the QPointer, so a second call only clears the map.
    if (rootWidget && !rootWidget->parentWidget())
        delete rootWidget.data();
    rootWidget = nullptr;
    controls.clear();
}

void DeclarativeFormBuilder::renderTranscript(QTextBrowser* browser, const std::string& text, bool markdown)
{
    if (markdown)
        browser->setMarkdown(qt(text));
    else
        browser->setPlainText(qt(text));
    // Moving the cursor to the end and making it visible scrolls to the newest text after each
    // re-render.
    QTextCursor cursor = browser->textCursor();
    cursor.movePosition(QTextCursor::End);
    browser->setTextCursor(cursor);
    browser->ensureCursorVisible();
}

QWidget* DeclarativeFormBuilder::build(FormNode const& node)
{
    // Each lambda below captures its own copy of this report, including the key, handler, settings
    // pointer and callback, so the lambdas do not depend on the builder's later state.
    ChangeReport change{declarativeform::bindingKey(node.binds), node.onChange, deps.settings, deps.onChange};
    QWidget* widget = nullptr;
    bool markdown = true;
    std::string transcript;

    switch (node.kind) {
    case ControlKind::Label:
        widget = new QLabel(qt(node.text));
        break;
    case ControlKind::Button: {
        auto* button = new QPushButton(qt(node.text));
        // Without a handler or an onClick callback, the button is left unconnected.
        if (!node.onClick.empty() && deps.onClick) {
            QObject::connect(button, &QPushButton::clicked,
                             [onClick = deps.onClick, handler = node.onClick] { onClick(handler); });
        }
        widget = button;
        break;
    }
    case ControlKind::Checkbox: {
        auto* box = new QCheckBox(qt(node.label));
        // The initial state is set before the connect, so it neither writes the setting nor
        // reports a change. The same order holds for the edit, spin and combo below.
        box->setChecked(change.bound() ? change.settings->getBool(change.key, node.defaultChecked)
                                       : node.defaultChecked);
        QObject::connect(box, &QAbstractButton::toggled, [change](bool checked) {
            if (change.bound())
                change.settings->setBool(change.key, checked);
            change.report(checked ? "true" : "false");
        });
        widget = box;
        break;
    }
    case ControlKind::LineEdit: {
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(qt(node.placeholder));
        edit->setText(qt(change.bound() ? change.settings->getString(change.key, node.defaultText) : node.defaultText));
        QObject::connect(edit, &QLineEdit::textChanged, [change](const QString& text) {
            const std::string value = utf8(text);
            if (change.bound())
                change.settings->setString(change.key, value);
            change.report(value);
        });
        widget = edit;
        break;
    }
    case ControlKind::NumberSpin: {
        auto* spin = new QSpinBox;
        spin->setMinimum(clampToInt(node.min));
        spin->setMaximum(clampToInt(node.max));
        // The step is kept between 1 and INT_MAX before narrowing it to int.
        spin->setSingleStep(static_cast<int>(std::clamp<std::int64_t>(node.step, 1, std::numeric_limits<int>::max())));
        const std::int64_t value = change.bound() ? change.settings->getInt(change.key, node.defaultValue)
                                                  : node.defaultValue;
        // QSpinBox clamps setValue to the range set above, which is why min and max are set first.
        // Example: a stored 500 with max 100 shows 100.
        spin->setValue(clampToInt(value));
        // The number is written through setInt and reported as its decimal text.
        QObject::connect(spin, &QSpinBox::valueChanged, [change](int number) {
            if (change.bound())
                change.settings->setInt(change.key, number);
            change.report(std::to_string(number));
        });
        widget = spin;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox;
        combo->setEditable(false);
        for (const std::string& item : node.items)
            combo->addItem(qt(item));
        const QString wanted = qt(change.bound() ? change.settings->getString(change.key, node.defaultText)
                                                 : node.defaultText);
        // An empty or unmatched wanted text keeps the first item, which a non-editable combo
        // selects when items are added.
        if (!wanted.isEmpty()) {
            const int index = combo->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
        }
        QObject::connect(combo, &QComboBox::currentTextChanged, [change](const QString& text) {
            const std::string value = utf8(text);
            if (change.bound())
                change.settings->setString(change.key, value);
            change.report(value);
        });
        widget = combo;
        break;
    }
    case ControlKind::List: {
        auto* list = new QListWidget;
        for (const std::string& item : node.items)
            list->addItem(qt(item));
        // A list is never bound; it only reports.
        change.key.clear();
        QObject::connect(list, &QListWidget::currentTextChanged,
                         [change](const QString& text) { change.report(utf8(text)); });
        widget = list;
        break;
    }
    case ControlKind::Transcript: {
        auto* browser = new QTextBrowser;
        browser->setReadOnly(true);
        // Links from a plug-in's text open only as web pages: never as local
        // files, other programs' schemes or in the view itself.
        browser->setOpenLinks(false);
        browser->setOpenExternalLinks(false);
        // anchorClicked still fires while setOpenLinks is false, and that is how every click
        // reaches this filter.
        QObject::connect(browser, &QTextBrowser::anchorClicked, [](const QUrl& url) {
            if (isOpenableLink(url))
                QDesktopServices::openUrl(url);
        });
        // The flag and source text are kept so that setValue and appendValue can re-render from
        // the stored source later.
        markdown = node.markdown;
        transcript = node.text;
        renderTranscript(browser, transcript, markdown);
        widget = browser;
        break;
    }
    case ControlKind::Column:
    case ControlKind::Row: {
        std::vector<QWidget*> children;
        for (const FormNode& child : node.children)
            children.push_back(build(child));
        auto* container = new QWidget;
        // A layout constructed with the container as its parent installs itself on that container.
        QBoxLayout* layout = node.kind == ControlKind::Column ? static_cast<QBoxLayout*>(new QVBoxLayout(container))
                                                              : static_cast<QBoxLayout*>(new QHBoxLayout(container));
        layout->setContentsMargins(6, 6, 6, 6);
        addChildren(layout, children);
        widget = container;
        break;
    }
    case ControlKind::Group: {
        std::vector<QWidget*> children;
        for (const FormNode& child : node.children)
            children.push_back(build(child));
        auto* group = new QGroupBox(qt(node.title));
        addChildren(new QVBoxLayout(group), children);
        widget = group;
        break;
    }
    }

    // Nodes without an id are built but cannot be reached by id. A duplicate id replaces the
    // earlier entry, so only the last widget with that id stays addressable.
    if (!node.id.empty()) {
        auto control = std::make_unique<Control>();
        control->kind = node.kind;
        control->widget = widget;
        control->binds = node.binds;
        control->markdown = markdown;
        control->transcript = transcript;
        controls[node.id] = std::move(control);
    }
    return widget;
}

DeclarativeFormBuilder::Control* DeclarativeFormBuilder::find(std::string_view id) const
{
    const auto found = controls.find(std::string(id));
    // A widget destroyed elsewhere clears its QPointer, and such an entry is treated as absent.
    if (found == controls.end() || !found->second->widget)
        return nullptr;
    return found->second.get();
}

std::optional<std::string> DeclarativeFormBuilder::getValue(std::string_view id) const
{
    const Control* control = find(id);
    if (!control)
        return std::nullopt;
    QWidget* widget = control->widget;
    // Each cast relies on the kind recorded in build matching the widget class created for it.
    switch (control->kind) {
    case ControlKind::Label:
        return utf8(static_cast<QLabel*>(widget)->text());
    case ControlKind::Button:
        return utf8(static_cast<QPushButton*>(widget)->text());
    case ControlKind::Checkbox:
        // A checkbox reads back as "true" or "false", the same text its change report sends.
        return std::string(static_cast<QCheckBox*>(widget)->isChecked() ? "true" : "false");
    case ControlKind::LineEdit:
        return utf8(static_cast<QLineEdit*>(widget)->text());
    case ControlKind::NumberSpin:
        return std::to_string(static_cast<QSpinBox*>(widget)->value());
    case ControlKind::ComboBox:
        return utf8(static_cast<QComboBox*>(widget)->currentText());
    case ControlKind::List: {
        const QListWidgetItem* item = static_cast<QListWidget*>(widget)->currentItem();
        // A List with no current item gives an empty string rather than no value.
        return item ? utf8(item->text()) : std::string();
    }
    case ControlKind::Transcript:
        // This returns the stored source text, not the rendered content.
        return control->transcript;
    case ControlKind::Column:
    case ControlKind::Row:
    case ControlKind::Group:
        return std::nullopt;
    }
    return std::nullopt;
}

bool DeclarativeFormBuilder::setValue(std::string_view id, std::string_view value)
{
    Control* control = find(id);
    if (!control)
        return false;
    QWidget* widget = control->widget;
    // The blocker keeps this write away from the lambdas connected in build, so no setting is
    // stored and no handler runs. It lifts when setValue returns.
    const QSignalBlocker blocker(widget);
    switch (control->kind) {
    case ControlKind::Label:
        static_cast<QLabel*>(widget)->setText(qt(value));
        return true;
    case ControlKind::Button:
        static_cast<QPushButton*>(widget)->setText(qt(value));
        return true;
    case ControlKind::LineEdit:
        static_cast<QLineEdit*>(widget)->setText(qt(value));
        return true;
    case ControlKind::Checkbox:
        // Only these four spellings check the box; anything else, including "TRUE", unchecks it.
        static_cast<QCheckBox*>(widget)->setChecked(value == "1" || value == "on" || value == "yes" || value == "true");
        return true;
    case ControlKind::NumberSpin: {
        // Example: "42px" sets 42 and "abc" is refused. "99999999999" is clamped to INT_MAX and
        // then to the spin's maximum.
        const std::optional<std::int64_t> number = declarativeform::readLeadingInteger(value);
        if (!number)
            return false;
        static_cast<QSpinBox*>(widget)->setValue(clampToInt(*number));
        return true;
    }
    case ControlKind::ComboBox: {
        // A text that names no item is refused rather than reported as set.
        auto* combo = static_cast<QComboBox*>(widget);
        const int index = combo->findText(qt(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return false;
        combo->setCurrentIndex(index);
        return true;
    }
    case ControlKind::List: {
        auto* list = static_cast<QListWidget*>(widget);
        const QString wanted = qt(value);
        // The first row whose text matches exactly, with case, becomes current.
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() == wanted) {
                list->setCurrentRow(row);
                return true;
            }
        }
        return false;
    }
    case ControlKind::Transcript:
        // The whole transcript is replaced and then re-rendered.
        control->transcript = std::string(value);
        renderTranscript(static_cast<QTextBrowser*>(widget), control->transcript, control->markdown);
        return true;
    case ControlKind::Column:
    case ControlKind::Row:
    case ControlKind::Group:
        return false;
    }
    return false;
}

bool DeclarativeFormBuilder::appendValue(std::string_view id, std::string_view text)
{
    Control* control = find(id);
    if (!control || control->kind != ControlKind::Transcript)
        return false;
    // The whole accumulated text is re-rendered, so Markdown spanning several appended pieces is
    // parsed as one.
    control->transcript.append(text);
    renderTranscript(static_cast<QTextBrowser*>(control->widget.data()), control->transcript, control->markdown);
    return true;
}

std::vector<std::string> DeclarativeFormBuilder::allIds() const
{
    std::vector<std::string> ids;
    // The ids come out in the unordered_map's order, which is unspecified.
    ids.reserve(controls.size());
    for (const auto& entry : controls)
        ids.push_back(entry.first);
    return ids;
}

} // namespace ZOQ
