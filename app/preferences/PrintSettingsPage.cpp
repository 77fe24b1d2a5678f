/*
 * Builds and runs the Printing preferences page. createWidget makes the form, loadIntoWidgets
 * fills it from print::load of the store, apply reads the stored settings again, overwrites only
 * the fields the page shows and saves them, and reset reloads. The optional page setup callback
 * adds a button that stores the layout itself, after which the summary line is rebuilt from the
 * store. Widgets are held in QPointer fields and every use checks them, so nothing happens for
 * widgets never made or already destroyed.
 */
#include "preferences/PrintSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageSize>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "plugin/Retranslator.h"
#include "printing/PrintSettings.h"

namespace ZOQ {

namespace {

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The store is held by reference and must outlive the page; an empty setup callback leaves out the
// page setup row.
PrintSettingsPage::PrintSettingsPage(QSettings& store, PageSetup setup)
    : settings(store)
    , pageSetup(std::move(setup))
{
}

PrintSettingsPage::~PrintSettingsPage() = default;

std::string PrintSettingsPage::category() const
{
    return "Printing";
}

std::string PrintSettingsPage::title() const
{
    return "Printing";
}

// An empty scope is what each SettingsChanged event published for this page carries.
std::string PrintSettingsPage::scope() const
{
    return {};
}

QWidget* PrintSettingsPage::createWidget(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    // Kept so the page setup callback gets the page as its parent.
    page = widget;
    auto* retranslator = plugin::Retranslator::installOn(widget);
    auto* outer = new QVBoxLayout(widget);
    auto* form = new QFormLayout;
    outer->addLayout(form);

    colourMode = new QComboBox(widget);
    colourMode->setObjectName(QStringLiteral("printColourMode"));
    // Items start without text and carry the enum value as data; only these two modes are offered.
    colourMode->addItem(QString(), static_cast<int>(print::ColourMode::colourOnWhite));
    colourMode->addItem(QString(), static_cast<int>(print::ColourMode::blackOnWhite));
    retranslator->row(form, colourMode, [] { return tr("Colours:"); });

    lineNumbers = new QCheckBox(widget);
    lineNumbers->setObjectName(QStringLiteral("printLineNumbers"));
    form->addRow(lineNumbers);
    wrapLongLines = new QCheckBox(widget);
    wrapLongLines->setObjectName(QStringLiteral("printWrapLongLines"));
    form->addRow(wrapLongLines);

    magnification = new QSpinBox(widget);
    magnification->setObjectName(QStringLiteral("printMagnification"));
    magnification->setRange(print::kMinMagnification, print::kMaxMagnification);
    retranslator->row(form, magnification, [] { return tr("Size adjustment:"); });

    header = new QLineEdit(widget);
    header->setObjectName(QStringLiteral("printHeader"));
    retranslator->row(form, header, [] { return tr("Header:"); });
    footer = new QLineEdit(widget);
    footer->setObjectName(QStringLiteral("printFooter"));
    retranslator->row(form, footer, [] { return tr("Footer:"); });

    hint = new QLabel(widget);
    hint->setWordWrap(true);
    outer->addWidget(hint);

    // The button and summary exist only with a page setup callback; otherwise summary stays null
    // and updateLayoutSummary returns at once.
    if (pageSetup) {
        auto* row = new QHBoxLayout;
        pageSetupButton = new QPushButton(widget);
        pageSetupButton->setObjectName(QStringLiteral("printPageSetupButton"));
        summary = new QLabel(widget);
        summary->setObjectName(QStringLiteral("printLayoutSummary"));
        row->addWidget(pageSetupButton);
        row->addWidget(summary, 1);
        outer->addLayout(row);
        QObject::connect(pageSetupButton, &QPushButton::clicked, widget, [this] {
            // The summary is rebuilt only when page setup reports it accepted and stored a layout;
            // a cancelled setup leaves it as it was.
            if (pageSetup && pageSetup(page.data()))
                updateLayoutSummary();
        });
    }
    outer->addStretch(1);

    // Sets every translatable text on the widgets that still exist, the summary's wording
    // included.
    const auto texts = [this] {
        if (colourMode) {
            colourMode->setItemText(0, tr("Colour"));
            colourMode->setItemText(1, tr("Black and white"));
        }
        if (lineNumbers)
            lineNumbers->setText(tr("Print line numbers"));
        if (wrapLongLines)
            wrapLongLines->setText(tr("Wrap lines that are wider than the page"));
        if (magnification)
            magnification->setSuffix(tr(" pt"));
        if (hint)
            hint->setText(tr("Placeholders: $(FILE) full path, $(NAME) file name, $(PAGE) page number, $(PAGES) "
                             "page count, $(DATE), $(TIME). Leave a field empty to print no band."));
        if (pageSetupButton)
            pageSetupButton->setText(tr("Page Setup..."));
        updateLayoutSummary();
    };
    // Run once now so the widgets have text from the start, and handed to the retranslator as
    // well.
    texts();
    retranslator->add(texts);
    loadIntoWidgets();
    return widget;
}

void PrintSettingsPage::loadIntoWidgets()
{
    const print::Settings s = print::load(settings);
    if (colourMode) {
        // invertLight has no item of its own and shows as "Black and white"; applying the page
        // then stores blackOnWhite in its place.
        const bool mono = s.colourMode == print::ColourMode::blackOnWhite
                          || s.colourMode == print::ColourMode::invertLight;
        const int wanted = static_cast<int>(mono ? print::ColourMode::blackOnWhite : print::ColourMode::colourOnWhite);
        const int index = colourMode->findData(wanted);
        colourMode->setCurrentIndex(index < 0 ? 0 : index);
    }
    if (lineNumbers)
        lineNumbers->setChecked(s.lineNumbers);
    if (wrapLongLines)
        wrapLongLines->setChecked(s.wrapLongLines);
    if (magnification)
        magnification->setValue(s.magnification);
    if (header)
        header->setText(s.header);
    if (footer)
        footer->setText(s.footer);
    updateLayoutSummary();
}

void PrintSettingsPage::apply()
{
    // Starting from the stored settings keeps the page size, orientation, margins and any other
    // field this page doesn't show; only fields whose widget exists are overwritten.
    print::Settings s = print::load(settings);
    if (colourMode)
        s.colourMode = static_cast<print::ColourMode>(colourMode->currentData().toInt());
    if (lineNumbers)
        s.lineNumbers = lineNumbers->isChecked();
    if (wrapLongLines)
        s.wrapLongLines = wrapLongLines->isChecked();
    if (magnification)
        s.magnification = magnification->value();
    if (header)
        s.header = header->text();
    if (footer)
        s.footer = footer->text();
    print::save(settings, s);
}

void PrintSettingsPage::reset()
{
    loadIntoWidgets();
}

void PrintSettingsPage::updateLayoutSummary()
{
    if (!summary)
        return;
    const print::Settings s = print::load(settings);
    // A negative page size id means none was stored, so the default page size is named instead.
    const int id = s.pageSizeId < 0 ? print::defaultPageSizeId() : s.pageSizeId;
    // The six arguments fill %1 to %6 in order; with margins 20, 12.5, 20 and 12.5 the tail reads
    // "margins 20/12.5/20/12.5 mm".
    summary->setText(tr("%1, %2, margins %3/%4/%5/%6 mm")
                         .arg(QPageSize::name(static_cast<QPageSize::PageSizeId>(id)),
                              s.landscape ? tr("landscape") : tr("portrait"), shortest(s.marginLeftMm),
                              shortest(s.marginTopMm), shortest(s.marginRightMm), shortest(s.marginBottomMm)));
}

} // namespace ZOQ
