#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "editor/EditorViewTypes.h"

class QPrinter;
class QSettings;

namespace ZOQ::print {

enum class ColourMode : std::int32_t { screen = 0, blackOnWhite = 1, colourOnWhite = 2, invertLight = 3 };

inline constexpr int kMinMagnification = -10;
inline constexpr int kMaxMagnification = 20;

// What a print looks like, kept under "app/print/" in the application settings.
struct Settings {
    ColourMode colourMode = ColourMode::colourOnWhite;
    bool lineNumbers = false;
    bool wrapLongLines = true;
    int magnification = 0;
    QString header = QStringLiteral("$(NAME)");
    QString footer = QStringLiteral("$(PAGE) / $(PAGES)");
    int pageSizeId = -1; // a QPageSize id; negative: the locale's paper
    bool landscape = false;
    double marginLeftMm = 15;
    double marginTopMm = 15;
    double marginRightMm = 15;
    double marginBottomMm = 15;
    QString printerName; // empty: the system default
};

// The values of one page's header and footer tokens (UTF-8).
struct TokenValues {
    std::string name;
    std::string file;
    int page = 0;
    int pages = 0;
    std::string date;
    std::string time;
};

// A4 where the locale measures in metric units, else US Letter.
int defaultPageSizeId();

Settings load(QSettings& settings);
void save(QSettings& settings, const Settings& values);
PrintOptions toViewOptions(const Settings& values);
// Prepares a printer before a dialog or a print run.
void applyTo(QPrinter& printer, const Settings& values);
// Takes the user's choices back after a dialog was accepted.
void captureFrom(const QPrinter& printer, Settings& values);

// "$(NAME)", "$(FILE)", "$(PAGE)", "$(PAGES)", "$(DATE)" and "$(TIME)" in a
// header or footer template; anything else is copied as it is.
std::string expandTokens(std::string_view text, const TokenValues& values);

// Four margins as "left,top,right,bottom", each in its shortest form.
QString marginsText(double left, double top, double right, double bottom);
// One line describing a printer's state, for the log.
QString describePrinter(const QPrinter& printer);

} // namespace ZOQ::print
