#include "plugins/Nettlewyn/index/EntryOrder.h"

#include <QLocale>

namespace ZOQ::workspace {

namespace {

// Qt compares plain code points in the C locale and ignores numeric mode
// there, so a process without a locale sorts as English does.
QLocale collationLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

EntryOrder::EntryOrder()
    : collator(collationLocale())
{
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool EntryOrder::less(QString const& nameA, bool aIsFolder, QString const& nameB, bool bIsFolder) const
{
    if (aIsFolder != bIsFolder)
        return aIsFolder;
    const int order = collator.compare(nameA, nameB);
    if (order != 0)
        return order < 0;
    return nameA < nameB;
}

} // namespace ZOQ::workspace
