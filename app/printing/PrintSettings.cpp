/*
 * Persists print settings under "app/print/" keys and moves them between those settings, a
 * QPrinter and the view's render options. load reads each key tolerantly, keeping the Settings
 * default for any value that is absent or does not parse, and save writes the same text forms
 * back. applyTo prepares a printer before a dialog, and captureFrom copies the accepted page
 * choices back. expandTokens fills header and footer templates per page, while marginsText and
 * describePrinter format values for storage and the log.
 */
#include "printing/PrintSettings.h"

#include <algorithm>

#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QStringList>

namespace ZOQ::print {

namespace {

constexpr const char* kColourMode = "app/print/colourMode";
constexpr const char* kLineNumbers = "app/print/lineNumbers";
constexpr const char* kWrap = "app/print/wrapLongLines";
constexpr const char* kMagnification = "app/print/magnification";
constexpr const char* kHeader = "app/print/header";
constexpr const char* kFooter = "app/print/footer";
constexpr const char* kPageSizeId = "app/print/pageSizeId";
constexpr const char* kOrientation = "app/print/orientation";
constexpr const char* kMargins = "app/print/marginsMm";
constexpr const char* kPrinterName = "app/print/printerName";

// Writes the names colourModeFrom reads; colourOnWhite shares the final return with any value
// outside the four cases.
QString colourModeText(ColourMode mode)
{
    switch (mode) {
    case ColourMode::screen:
        return QStringLiteral("screen");
    case ColourMode::blackOnWhite:
        return QStringLiteral("blackOnWhite");
    case ColourMode::invertLight:
        return QStringLiteral("invertLight");
    case ColourMode::colourOnWhite:
        break;
    }
    return QStringLiteral("colourOnWhite");
}

// Text that matches none of the names, an absent key included, gives colourOnWhite, the Settings
// default.
ColourMode colourModeFrom(const QString& text)
{
    if (text == QLatin1String("screen"))
        return ColourMode::screen;
    if (text == QLatin1String("blackOnWhite"))
        return ColourMode::blackOnWhite;
    if (text == QLatin1String("invertLight"))
        return ColourMode::invertLight;
    return ColourMode::colourOnWhite;
}

int clampMagnification(int value)
{
    return std::clamp(value, kMinMagnification, kMaxMagnification);
}

// Accepts true/1/false/0 in any case and with spaces around, which covers bools written by save: "
// TRUE " is true, while "yes" keeps the fallback.
bool readBool(QSettings& settings, const char* key, bool fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

// Parses the stored text, so an int and its string form both work; "12abc" or an absent key keeps
// the fallback.
int readInt(QSettings& settings, const char* key, int fallback)
{
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Only an absent key falls back. A stored empty string stays empty, so a header the user cleared
// stays cleared.
QString readString(QSettings& settings, const char* key, const QString& fallback)
{
    const QVariant value = settings.value(key);
    return value.isValid() ? value.toString() : fallback;
}

// The shortest text that reads back as the same double: 15 gives "15", 12.5 gives "12.5".
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

int defaultPageSizeId()
{
    // Uses the system locale, not the application's default locale.
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? QPageSize::A4 : QPageSize::Letter;
}

Settings load(QSettings& settings)
{
    Settings s;
    s.colourMode = colourModeFrom(settings.value(kColourMode).toString());
    s.lineNumbers = readBool(settings, kLineNumbers, s.lineNumbers);
    s.wrapLongLines = readBool(settings, kWrap, s.wrapLongLines);
    // Out-of-range magnifications are clamped to -10..20, so a stored 35 loads as 20.
    s.magnification = clampMagnification(readInt(settings, kMagnification, s.magnification));
    s.header = readString(settings, kHeader, s.header);
    s.footer = readString(settings, kFooter, s.footer);
    // The id is kept as stored; a negative one means the locale's paper and is resolved in
    // applyTo.
    s.pageSizeId = readInt(settings, kPageSizeId, s.pageSizeId);
    // Only the exact text "landscape" turns landscape on; anything else, or nothing, is portrait.
    s.landscape = settings.value(kOrientation).toString() == QLatin1String("landscape");
    // Margins load only as a whole: exactly four comma-separated non-negative numbers, or else all
    // four defaults stay. "10,10,-1,10" and "10,10,10" both change nothing.
    const QStringList parts = settings.value(kMargins).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() == 4) {
        double margins[4] = {};
        bool good = true;
        // Stops at the first part that fails to parse or is negative.
        for (int i = 0; i < 4 && good; ++i) {
            bool ok = false;
            margins[i] = parts[i].trimmed().toDouble(&ok);
            good = ok && margins[i] >= 0;
        }
        if (good) {
            s.marginLeftMm = margins[0];
            s.marginTopMm = margins[1];
            s.marginRightMm = margins[2];
            s.marginBottomMm = margins[3];
        }
    }
    s.printerName = readString(settings, kPrinterName, s.printerName);
    return s;
}

void save(QSettings& settings, const Settings& s)
{
    settings.setValue(kColourMode, colourModeText(s.colourMode));
    settings.setValue(kLineNumbers, s.lineNumbers);
    settings.setValue(kWrap, s.wrapLongLines);
    // Clamped on save as well, so the stored value is one that load takes back unchanged.
    settings.setValue(kMagnification, clampMagnification(s.magnification));
    settings.setValue(kHeader, s.header);
    settings.setValue(kFooter, s.footer);
    settings.setValue(kPageSizeId, s.pageSizeId);
    settings.setValue(kOrientation, s.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    // One text, in the left,top,right,bottom order load splits, e.g. "15,15,15,15".
    settings.setValue(kMargins, marginsText(s.marginLeftMm, s.marginTopMm, s.marginRightMm, s.marginBottomMm));
    settings.setValue(kPrinterName, s.printerName);
}

PrintOptions toViewOptions(const Settings& s)
{
    PrintOptions options;
    // The renderer gets the enum's number, 0 to 3.
    options.colourMode = static_cast<std::uint32_t>(s.colourMode);
    options.lineNumbers = s.lineNumbers;
    options.wrap = s.wrapLongLines;
    options.magnification = clampMagnification(s.magnification);
    return options;
}

void applyTo(QPrinter& printer, const Settings& s)
{
    // A remembered printer that is no longer installed is skipped, leaving the printer's current
    // choice.
    if (!s.printerName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(s.printerName))
        printer.setPrinterName(s.printerName);
    // A negative id means the locale's paper, as defaultPageSizeId chooses it.
    const int id = s.pageSizeId < 0 ? defaultPageSizeId() : s.pageSizeId;
    printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(id)));
    printer.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(s.marginLeftMm, s.marginTopMm, s.marginRightMm, s.marginBottomMm),
                           QPageLayout::Millimeter);
}

void captureFrom(const QPrinter& printer, Settings& s)
{
    const QPageLayout layout = printer.pageLayout();
    // A size the dialog does not know by name comes back as QPageSize::Custom's id.
    s.pageSizeId = static_cast<int>(layout.pageSize().id());
    s.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    s.marginLeftMm = margins.left();
    s.marginTopMm = margins.top();
    s.marginRightMm = margins.right();
    s.marginBottomMm = margins.bottom();
    const QString name = printer.printerName();
    // An empty name from the printer keeps the remembered one.
    if (!name.isEmpty())
        s.printerName = name;
}

// Scans once, copying text and replacing each known token: "$(PAGE) / $(PAGES)" on page 2 of 5
// gives "2 / 5". Names are case-sensitive, so "$(page)" stays as written.
std::string expandTokens(std::string_view text, const TokenValues& values)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '$' || i + 1 >= text.size() || text[i + 1] != '(') {
            out += text[i++];
            continue;
        }
        const std::size_t close = text.find(')', i + 2);
        // A "$(" with no closing parenthesis is copied with the rest of the text as it is.
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string_view name = text.substr(i + 2, close - i - 2);
        if (name == "PAGES")
            out += std::to_string(values.pages);
        else if (name == "FILE")
            out += values.file;
        else if (name == "NAME")
            out += values.name;
        else if (name == "PAGE")
            out += std::to_string(values.page);
        else if (name == "DATE")
            out += values.date;
        else if (name == "TIME")
            out += values.time;
        else {
            // An unknown name emits only "$(" and resumes after it, so "$(FOO)" comes out
            // unchanged. A known token inside it still expands: "$(X$(PAGE))" on page 2 gives
            // "$(X2)".
            out += "$(";
            i += 2;
            continue;
        }
        i = close + 1;
    }
    return out;
}

QString marginsText(double left, double top, double right, double bottom)
{
    return QStringLiteral("%1,%2,%3,%4").arg(number(left), number(top), number(right), number(bottom));
}

QString describePrinter(const QPrinter& printer)
{
    const auto yesNo = [](bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); };
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    const QString name = printer.printerName();
    const QString file = printer.outputFileName();
    QStringList items;
    items << QStringLiteral("printerName=%1").arg(name.isEmpty() ? QStringLiteral("<default>") : name)
          << QStringLiteral("outputFormat=%1").arg(static_cast<int>(printer.outputFormat()))
          << QStringLiteral("outputFile=%1").arg(file.isEmpty() ? QStringLiteral("<none>") : file)
          << QStringLiteral("pageSize=%1").arg(layout.pageSize().name())
          << QStringLiteral("pageSizeId=%1").arg(static_cast<int>(layout.pageSize().id()))
          << QStringLiteral("orientation=%1")
                 .arg(layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                     : QStringLiteral("portrait"))
          << QStringLiteral("marginsMm=%1").arg(marginsText(m.left(), m.top(), m.right(), m.bottom()))
          << QStringLiteral("resolution=%1").arg(printer.resolution())
          << QStringLiteral("copyCount=%1").arg(printer.copyCount())
          << QStringLiteral("supportsMultipleCopies=%1").arg(yesNo(printer.supportsMultipleCopies()))
          << QStringLiteral("collateCopies=%1").arg(yesNo(printer.collateCopies()))
          << QStringLiteral("duplex=%1").arg(static_cast<int>(printer.duplex()))
          << QStringLiteral("colorMode=%1").arg(static_cast<int>(printer.colorMode()))
          << QStringLiteral("paperSource=%1").arg(static_cast<int>(printer.paperSource()))
          << QStringLiteral("printRange=%1").arg(static_cast<int>(printer.printRange()))
          << QStringLiteral("fromPage=%1").arg(printer.fromPage()) << QStringLiteral("toPage=%1").arg(printer.toPage())
          << QStringLiteral("fullPage=%1").arg(yesNo(printer.fullPage()));
    return items.join(QLatin1Char(' '));
}

} // namespace ZOQ::print
