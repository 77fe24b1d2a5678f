#pragma once

// The fixed rows of the theme editor page's editing pane.
#include <array>

#include <QString>

#include "shared/ThemeFormat.h"

class QPushButton;
class QTableWidget;

namespace ZOQ::themeeditor::detail {

struct EditorColourRow {
    const char* label; // translated in "ZOQ::ThemeEditorPage"
    plugin::theme_format::ThemeColor plugin::theme_format::ChromeColors::*member;
};

struct CategoryRow {
    const char* key; // the style key in the theme file
    const char* label;
};

const std::array<EditorColourRow, 22>& editorColourRows();
const std::array<CategoryRow, 18>& categoryRows();

QString tr(const char* text);

// The colour as a swatch: its name on it, black or white text by brightness;
// "(none)" when absent.
void paintSwatch(QPushButton* button, bool present, unsigned colour);
void setCellWidgetsEnabled(QTableWidget* table, bool enabled);

} // namespace ZOQ::themeeditor::detail
