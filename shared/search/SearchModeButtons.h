#pragma once

#include "plugin/SearchOptions.h"

class QBoxLayout;
class QRadioButton;
class QWidget;

namespace ZOQ::search {

// The three exclusive search-mode radio buttons of the search dialogs; each
// dialog sets their texts in its own translation context.
struct SearchModeButtons {
    QRadioButton* normal = nullptr;
    QRadioButton* extended = nullptr;
    QRadioButton* regex = nullptr;

    // Made in parent and appended to layout, Normal checked; named
    // "normalMode", "extendedMode" and "regexMode".
    static SearchModeButtons create(QWidget* parent, QBoxLayout& layout);
    plugin::SearchMode mode() const;
    // Any other value than extended or regular expression selects Normal.
    void select(plugin::SearchMode mode) const;
};

// A stored search mode: 1 extended, 2 regular expression, anything else normal.
plugin::SearchMode searchModeFromSetting(long long stored);

} // namespace ZOQ::search
