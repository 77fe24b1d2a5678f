/*
 * Keeps caption functions for one page widget as a direct child of that page. installOn reuses an
 * existing instance, add runs each caption at once and stores it, and the event filter reruns
 * every stored caption when the page itself receives a language change.
 */
#include "editor/SettingsPageCaptions.h"

#include <QEvent>
#include <QWidget>

namespace ZOQ::editor {

SettingsPageCaptions::SettingsPageCaptions(QWidget* page)
    : QObject(page)
{
    page->installEventFilter(this);
}

SettingsPageCaptions* SettingsPageCaptions::installOn(QWidget* page)
{
    if (auto* existing = page->findChild<SettingsPageCaptions*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SettingsPageCaptions(page);
}

void SettingsPageCaptions::add(std::function<void()> caption)
{
    if (!caption)
        return;
    caption();
    captions_.push_back(std::move(caption));
}

bool SettingsPageCaptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::LanguageChange) {
        for (const auto& caption : captions_)
            caption();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ZOQ::editor
