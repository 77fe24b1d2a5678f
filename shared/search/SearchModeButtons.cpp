/*
 * Builds the three search-mode radio buttons and converts between their checked state and
 * plugin::SearchMode. The radio buttons share one parent, so they are auto-exclusive: checking one
 * in select unchecks the others, and mode only has to test them in turn.
 */
#include "shared/search/SearchModeButtons.h"

#include <QBoxLayout>
#include <QRadioButton>

namespace ZOQ::search {

SearchModeButtons SearchModeButtons::create(QWidget* parent, QBoxLayout& layout)
{
    SearchModeButtons buttons;
    buttons.normal = new QRadioButton(parent);
    buttons.extended = new QRadioButton(parent);
    buttons.regex = new QRadioButton(parent);
    buttons.normal->setObjectName(QStringLiteral("normalMode"));
    buttons.extended->setObjectName(QStringLiteral("extendedMode"));
    buttons.regex->setObjectName(QStringLiteral("regexMode"));
    buttons.normal->setChecked(true);
    for (QRadioButton* button : {buttons.normal, buttons.extended, buttons.regex})
        layout.addWidget(button);
    return buttons;
}

plugin::SearchMode SearchModeButtons::mode() const
{
    if (regex->isChecked())
        return plugin::SearchMode::Regex;
    // Normal is the fallback whenever neither of the other two is checked.
    return extended->isChecked() ? plugin::SearchMode::Extended : plugin::SearchMode::Normal;
}

void SearchModeButtons::select(plugin::SearchMode mode) const
{
    QRadioButton* button = mode == plugin::SearchMode::Extended ? extended
                           : mode == plugin::SearchMode::Regex  ? regex
                                                                : normal;
    button->setChecked(true);
}

plugin::SearchMode searchModeFromSetting(long long stored)
{
    // For example, 1 gives Extended and 2 gives Regex, while 0, -1 or 7 give Normal, so an unset
    // or unexpected stored value falls back to normal search.
    if (stored == 1)
        return plugin::SearchMode::Extended;
    return stored == 2 ? plugin::SearchMode::Regex : plugin::SearchMode::Normal;
}

} // namespace ZOQ::search
