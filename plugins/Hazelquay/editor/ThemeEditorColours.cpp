// The editing pane of the theme editor page: the variant, the editor colour
// rows, the syntax category table, the plug-in colour table and the preview.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include "plugins/Hazelquay/editor/ThemeEditorPage.h"
#include "plugins/Hazelquay/editor/ThemeEditorTables.h"

namespace ZOQ::themeeditor {

namespace tf = plugin::theme_format;
using detail::tr;

namespace detail {

// Each row pairs a label marked for translation with a pointer to a ChromeColors member. Index i
// of this table is also swatch i and the editor row i that pick and clear receive, so the order
// decides both the layout and which colour a button edits.
const std::array<EditorColourRow, 22>& editorColourRows()
{
    using C = tf::ChromeColors;
    // The table is built once, on the first call. QT_TRANSLATE_NOOP only marks the labels; they
    // are translated later through tr.
    static const std::array<EditorColourRow, 22> rows{{
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Default text:"), &C::defaultFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Default background:"), &C::defaultBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Selection background:"), &C::selectionBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Current-line background:"), &C::currentLineBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Matched bracket:"), &C::braceMatchFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Unmatched bracket:"), &C::braceBadFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Smart highlight:"), &C::smartHighlightBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Mark:"), &C::markBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "URL / link:"), &C::urlFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Bookmark outline:"), &C::bookmarkFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Bookmark fill:"), &C::bookmarkBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff added text:"), &C::diffAddedFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff removed text:"), &C::diffRemovedFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff added line:"), &C::diffAddedBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff removed line:"), &C::diffRemovedBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff changed line:"), &C::diffChangedBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff moved line:"), &C::diffMovedBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Diff changed characters:"), &C::diffIntraLineBack},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Error underline:"), &C::diagnosticErrorFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Warning underline:"), &C::diagnosticWarningFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Info underline:"), &C::diagnosticInfoFore},
        {QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Spelling / hint underline:"), &C::diagnosticHintFore},
    }};
    return rows;
}

// Maps the keys of a theme's styles map to their labels. Row i of the category table edits the key
// at index i, and the preview sample looks up some of the same keys.
const std::array<CategoryRow, 18>& categoryRows()
{
    static const std::array<CategoryRow, 18> rows{{
        {"keyword", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Keywords")},
        {"type", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Types")},
        {"comment", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Comments")},
        {"documentation", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Doc comments")},
        {"string", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Strings")},
        {"character", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Characters")},
        {"number", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Numbers")},
        {"preprocessor", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Preprocessor")},
        {"operator", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Operators")},
        {"identifier", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Identifiers")},
        {"function", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Functions")},
        {"constant", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Constants")},
        {"variable", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Variables")},
        {"tag", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Tags")},
        {"attribute", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Attributes")},
        {"regex", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Regular expressions")},
        {"error", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Errors")},
        {"label", QT_TRANSLATE_NOOP("ZOQ::ThemeEditorPage", "Labels")},
    }};
    return rows;
}

// Uses the same context as the QT_TRANSLATE_NOOP marks above, so those marked labels are found in
// the catalogue.
QString tr(const char* text)
{
    return QCoreApplication::translate("ZOQ::ThemeEditorPage", text);
}

// Shows a colour as the button's background with its upper-case #RRGGBB name, or "(none)" with the
// style sheet reset when the colour is absent. A null button is ignored, so callers may pass a
// failed qobject_cast straight in.
void paintSwatch(QPushButton* button, bool present, unsigned colour)
{
    if (!button)
        return;
    if (!present) {
        button->setStyleSheet(QString());
        button->setText(tr("(none)"));
        return;
    }
    const QColor color(static_cast<QRgb>(colour & 0xFFFFFFu));
    // This is brightness scaled to 0..255000. Pure red (255,0,0) gives 76245, below 128000, so its
    // label is white; pure green gives 149685, so its label is black.
    const int weighted = 299 * color.red() + 587 * color.green() + 114 * color.blue();
    const QString text = weighted < 128000 ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    button->setStyleSheet(QStringLiteral("background-color:%1; color:%2;").arg(color.name(), text));
    button->setText(color.name().toUpper());
}

// Touches only widgets placed in cells, not plain items. This lets the category buttons and boxes
// follow whether the loaded theme is editable.
void setCellWidgetsEnabled(QTableWidget* table, bool enabled)
{
    if (!table)
        return;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (QWidget* widget = table->cellWidget(row, column))
                widget->setEnabled(enabled);
        }
    }
}

} // namespace detail

namespace {

// Packs a colour as 0xRRGGBB with no alpha, the form the theme stores. toQColor reverses it:
// 0x1E90FF gives red 30, green 144, blue 255.
std::uint32_t fromQColor(const QColor& color)
{
    return (static_cast<std::uint32_t>(color.red()) << 16) | (static_cast<std::uint32_t>(color.green()) << 8)
           | static_cast<std::uint32_t>(color.blue());
}

QColor toQColor(std::uint32_t value)
{
    return QColor(static_cast<QRgb>(value & 0xFFFFFFu));
}

QString nameOf(std::uint32_t value)
{
    return toQColor(value).name();
}

// The & is replaced first so the entities added afterwards are not escaped again. Spaces become
// non-breaking so the sample's indentation survives in rich text, and newlines become line breaks.
QString escapeSample(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

// One run of the preview sample. Its style is looked up in the theme's styles; a run with no
// style, or whose key the theme lacks, shows in the default colours.
struct Segment {
    const char* style; // nullptr: plain text
    const char* text;
};

constexpr std::array<Segment, 18> kSample{{
    {"comment", "// Theme preview\n"},
    {"preprocessor", "#include "},
    {"string", "<vector>\n"},
    {"keyword", "int"},
    {nullptr, " "},
    {"function", "main"},
    {"operator", "() {\n    "},
    {"keyword", "auto"},
    {nullptr, " "},
    {"identifier", "x"},
    {"operator", " = "},
    {"number", "42"},
    {"operator", ";"},
    {"comment", "  // answer\n    "},
    {"keyword", "return"},
    {nullptr, " "},
    {"identifier", "x"},
    {"operator", ";\n}\n"},
}};

// The dark default is used only when the variant is exactly "dark"; any other value, empty
// included, gets the light default.
std::uint32_t defaultFor(const plugin::ThemeCategory& category, const tf::ThemeData& theme)
{
    return theme.variant == "dark" ? category.defaultDark : category.defaultLight;
}

} // namespace

// Returns null when nothing is loaded, otherwise whatever working gives for loadedId.
tf::ThemeData* ThemeEditorPage::loadedTheme()
{
    if (loadedId.empty())
        return nullptr;
    return working(loadedId);
}

// Colour i is read through the member pointer of editor row i, so swatches and rows must stay in
// the same order.
void ThemeEditorPage::paintEditorSwatches(const tf::ThemeData& theme)
{
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        const tf::ThemeColor& colour = theme.chrome.*(detail::editorColourRows()[i].member);
        detail::paintSwatch(swatches[i], colour.present, colour.value);
    }
}

void ThemeEditorPage::pickEditorColor(int row)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || row < 0 || row >= kEditorColourRows)
        return;
    tf::ThemeColor& colour = theme->chrome.*(detail::editorColourRows()[static_cast<std::size_t>(row)].member);
    // The dialog starts on the current colour, or on grey when none is set. An invalid result
    // means the dialog was cancelled, and the theme and its dirty mark stay unchanged.
    const QColor chosen = dialogs->chooseColor(root, colour.present ? toQColor(colour.value) : QColor(Qt::gray),
                                               tr("Choose colour"));
    if (!chosen.isValid())
        return;
    colour.value = fromQColor(chosen);
    colour.present = true;
    detail::paintSwatch(swatches[static_cast<std::size_t>(row)], true, colour.value);
    markDirty(loadedId);
    refreshPreview();
}

void ThemeEditorPage::clearEditorColor(int row)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || row < 0 || row >= kEditorColourRows)
        return;
    tf::ThemeColor& colour = theme->chrome.*(detail::editorColourRows()[static_cast<std::size_t>(row)].member);
    // Only the present flag is dropped. The old value stays in the theme but is no longer shown or
    // used.
    colour.present = false;
    detail::paintSwatch(swatches[static_cast<std::size_t>(row)], false, colour.value);
    markDirty(loadedId);
    refreshPreview();
}

void ThemeEditorPage::onVariantChanged()
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || !variantCombo)
        return;
    // Stores the chosen item's data, not its displayed text.
    theme->variant = variantCombo->currentData().toString().toStdString();
    markDirty(loadedId);
}

// Fills one row per category: the label, foreground and background swatches, bold and italic
// boxes, and a Clear button. A key with no entry in styles shows as an empty style. Each
// connection uses the guard's object as its context, so it ends with that object. Each one
// captures a fixed row index, which stays valid because the category list never changes order.
void ThemeEditorPage::rebuildCategoryTable()
{
    const tf::ThemeData* theme = loadedTheme();
    if (!categoryTable || !theme)
        return;
    QObject* page = guard.get();
    for (int i = 0; i < kCategoryRows; ++i) {
        const auto& row = detail::categoryRows()[static_cast<std::size_t>(i)];
        const auto found = theme->styles.find(row.key);
        const tf::ThemeStyleData style = found != theme->styles.end() ? found->second : tf::ThemeStyleData{};
        categoryTable->setItem(i, 0, new QTableWidgetItem(tr(row.label)));
        auto* fore = new QPushButton;
        detail::paintSwatch(fore, style.hasFore, style.fore);
        QObject::connect(fore, &QPushButton::clicked, page, [this, i] { pickCategoryColor(i, false); });
        categoryTable->setCellWidget(i, 1, fore);
        auto* back = new QPushButton;
        detail::paintSwatch(back, style.hasBack, style.back);
        QObject::connect(back, &QPushButton::clicked, page, [this, i] { pickCategoryColor(i, true); });
        categoryTable->setCellWidget(i, 2, back);
        auto* bold = new QCheckBox;
        bold->setChecked(style.bold);
        QObject::connect(bold, &QCheckBox::toggled, page, [this, i](bool on) { toggleCategoryFlag(i, false, on); });
        categoryTable->setCellWidget(i, 3, bold);
        auto* italic = new QCheckBox;
        italic->setChecked(style.italic);
        QObject::connect(italic, &QCheckBox::toggled, page, [this, i](bool on) { toggleCategoryFlag(i, true, on); });
        categoryTable->setCellWidget(i, 4, italic);
        auto* clear = new QPushButton(tr("Clear"));
        QObject::connect(clear, &QPushButton::clicked, page, [this, i] { clearCategoryRow(i); });
        categoryTable->setCellWidget(i, 5, clear);
    }
    categoryTable->resizeColumnsToContents();
    categoryTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Runs after every widget exists, so the new buttons and boxes match whether the theme can be
    // edited.
    detail::setCellWidgetsEnabled(categoryTable, paneState.editable);
}

void ThemeEditorPage::pickCategoryColor(int row, bool background)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || row < 0 || row >= kCategoryRows)
        return;
    const char* key = detail::categoryRows()[static_cast<std::size_t>(row)].key;
    // The current colour is read through find, so a cancelled dialog adds no empty entry;
    // operator[] creates the style only once a valid colour is chosen.
    const auto found = theme->styles.find(key);
    const tf::ThemeStyleData current = found != theme->styles.end() ? found->second : tf::ThemeStyleData{};
    const bool present = background ? current.hasBack : current.hasFore;
    const std::uint32_t value = background ? current.back : current.fore;
    const QColor chosen = dialogs->chooseColor(root, present ? toQColor(value) : QColor(Qt::gray), tr("Choose colour"));
    if (!chosen.isValid())
        return;
    tf::ThemeStyleData& style = theme->styles[key];
    if (background) {
        style.back = fromQColor(chosen);
        style.hasBack = true;
    } else {
        style.fore = fromQColor(chosen);
        style.hasFore = true;
    }
    if (categoryTable) {
        // Repaints just the one swatch instead of rebuilding the table: column 2 for the
        // background, 1 for the foreground.
        auto* swatch = qobject_cast<QPushButton*>(categoryTable->cellWidget(row, background ? 2 : 1));
        detail::paintSwatch(swatch, true, background ? style.back : style.fore);
    }
    markDirty(loadedId);
    refreshPreview();
}

void ThemeEditorPage::toggleCategoryFlag(int row, bool italic, bool on)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || row < 0 || row >= kCategoryRows)
        return;
    // operator[] creates an empty style for a key the theme does not yet have, then sets the one
    // flag.
    tf::ThemeStyleData& style = theme->styles[detail::categoryRows()[static_cast<std::size_t>(row)].key];
    (italic ? style.italic : style.bold) = on;
    markDirty(loadedId);
    refreshPreview();
}

void ThemeEditorPage::clearCategoryRow(int row)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || row < 0 || row >= kCategoryRows)
        return;
    // Erasing the key returns the row to having no style at all. The widgets are then reset by
    // hand. The boxes' signals are blocked so unchecking them does not call toggleCategoryFlag and
    // recreate the style just erased.
    theme->styles.erase(detail::categoryRows()[static_cast<std::size_t>(row)].key);
    markDirty(loadedId);
    if (categoryTable) {
        for (int column : {1, 2})
            detail::paintSwatch(qobject_cast<QPushButton*>(categoryTable->cellWidget(row, column)), false, 0);
        for (int column : {3, 4}) {
            if (auto* box = qobject_cast<QCheckBox*>(categoryTable->cellWidget(row, column))) {
                const bool wasBlocked = box->blockSignals(true);
                box->setChecked(false);
                box->blockSignals(wasBlocked);
            }
        }
    }
    refreshPreview();
}

// Builds one row per category reported by the palette, in its order. Each row has the label (the
// id when there is no label, and the id as tooltip), and a swatch showing the theme's override or
// else the variant's default, marked "(default)". It ends with a Clear button that is enabled only
// for an override on an editable theme.
void ThemeEditorPage::rebuildPluginTable()
{
    if (!pluginTable)
        return;
    const tf::ThemeData* theme = loadedTheme();
    if (!palette || !theme) {
        pluginTable->setRowCount(0);
        return;
    }
    QObject* page = guard.get();
    const std::vector<plugin::ThemeCategory> categories = palette->categories();
    pluginTable->setRowCount(static_cast<int>(categories.size()));
    // Grows the table to three columns when needed but never shrinks a wider one.
    if (pluginTable->columnCount() < 3)
        pluginTable->setColumnCount(3);
    for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
        const plugin::ThemeCategory& category = categories[static_cast<std::size_t>(i)];
        const QString id = QString::fromStdString(category.id);
        auto* item = new QTableWidgetItem(
            category.displayLabel.empty() ? id : QString::fromStdString(category.displayLabel));
        item->setToolTip(id);
        pluginTable->setItem(i, 0, item);
        const auto override = theme->pluginColors.find(category.id);
        const bool overridden = override != theme->pluginColors.end();
        auto* swatch = new QPushButton;
        detail::paintSwatch(swatch, true, overridden ? override->second : defaultFor(category, *theme));
        if (!overridden)
            swatch->setText(swatch->text() + QStringLiteral("  (default)"));
        QObject::connect(swatch, &QPushButton::clicked, page, [this, i] { pickPluginColor(i); });
        pluginTable->setCellWidget(i, 1, swatch);
        auto* clear = new QPushButton(tr("Clear"));
        clear->setProperty("hasOverride", overridden);
        QObject::connect(clear, &QPushButton::clicked, page, [this, i] { clearPluginColor(i); });
        pluginTable->setCellWidget(i, 2, clear);
        swatch->setEnabled(paneState.editable);
        clear->setEnabled(paneState.editable && overridden);
    }
    pluginTable->resizeColumnsToContents();
    pluginTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

// Fetches the palette's categories again and checks the row against them, because the index was
// captured when the table was last built. The whole table is rebuilt afterwards so the "(default)"
// mark and the Clear button update.
void ThemeEditorPage::pickPluginColor(int row)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || !palette)
        return;
    const std::vector<plugin::ThemeCategory> categories = palette->categories();
    if (row < 0 || row >= static_cast<int>(categories.size()))
        return;
    const plugin::ThemeCategory& category = categories[static_cast<std::size_t>(row)];
    const auto override = theme->pluginColors.find(category.id);
    const std::uint32_t start = override != theme->pluginColors.end() ? override->second : defaultFor(category, *theme);
    const QColor chosen = dialogs->chooseColor(root, toQColor(start), tr("Choose colour"));
    if (!chosen.isValid())
        return;
    theme->pluginColors[category.id] = fromQColor(chosen);
    markDirty(loadedId);
    rebuildPluginTable();
}

// After the override is erased and the table rebuilt, the row shows the variant's palette default
// again.
void ThemeEditorPage::clearPluginColor(int row)
{
    tf::ThemeData* theme = loadedTheme();
    if (!theme || !palette)
        return;
    const std::vector<plugin::ThemeCategory> categories = palette->categories();
    if (row < 0 || row >= static_cast<int>(categories.size()))
        return;
    theme->pluginColors.erase(categories[static_cast<std::size_t>(row)].id);
    markDirty(loadedId);
    rebuildPluginTable();
}

// Renders the sample as HTML in the theme's colours, with white and black standing in for an unset
// default background and text. Each styled run gets a span carrying only the properties its style
// sets. For example, a style with fore 0x569CD6 and bold gives "color:#569cd6;font-weight:bold;".
void ThemeEditorPage::refreshPreview()
{
    // With no preview widget or no loaded id, the last text is left as it was; only a loaded id
    // with no theme behind it clears the preview.
    if (!preview || loadedId.empty())
        return;
    const tf::ThemeData* theme = loadedTheme();
    if (!theme) {
        preview->clear();
        return;
    }
    const QString background = theme->chrome.defaultBack.present ? nameOf(theme->chrome.defaultBack.value)
                                                                 : QStringLiteral("#FFFFFF");
    const QString foreground = theme->chrome.defaultFore.present ? nameOf(theme->chrome.defaultFore.value)
                                                                 : QStringLiteral("#000000");
    QString body;
    for (const Segment& segment : kSample) {
        const QString text = escapeSample(QString::fromUtf8(segment.text));
        const auto style = segment.style ? theme->styles.find(segment.style) : theme->styles.end();
        if (style == theme->styles.end()) {
            body += text;
            continue;
        }
        QString css;
        if (style->second.hasFore)
            css += QStringLiteral("color:") + nameOf(style->second.fore) + QLatin1Char(';');
        if (style->second.hasBack)
            css += QStringLiteral("background-color:") + nameOf(style->second.back) + QLatin1Char(';');
        if (style->second.bold)
            css += QStringLiteral("font-weight:bold;");
        if (style->second.italic)
            css += QStringLiteral("font-style:italic;");
        body += QStringLiteral("<span style=\"%1\">%2</span>").arg(css, text);
    }
    const QString html =
        QStringLiteral("<div style=\"background-color:%1; color:%2; font-family:monospace; padding:6px;\">%3</div>")
            .arg(background, foreground, body);
    // The text as set, since the widget gives back its own rendering of it.
    preview->setProperty("sampleHtml", html);
    preview->setHtml(html);
}

} // namespace ZOQ::themeeditor
