/*
 * The popup is a frameless tool-tip window whose one-pixel-margin vertical layout holds either a
 * caller's preview widget or a lazily created fixed-width text label. Setting a widget deletes the
 * label, and text is ignored while a widget is set, so at most one of the two is shown.
 */
#include "editor/MinimapPreviewPopup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace ZOQ {

MinimapPreviewPopup::MinimapPreviewPopup(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // Showing the popup leaves focus with the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
}

MinimapPreviewPopup::~MinimapPreviewPopup() = default;

void MinimapPreviewPopup::setPreviewWidget(QWidget* widget)
{
    if (widget == previewWidget)
        return;
    if (previewWidget) {
        layout->removeWidget(previewWidget);
        // Detaching keeps the popup from deleting a widget it does not own when the popup itself
        // is destroyed.
        previewWidget->setParent(nullptr);
    }
    // QPointer clears itself if the caller deletes the widget, so the checks above never see a
    // dangling pointer.
    previewWidget = widget;
    if (!widget)
        return;
    // Deleting a null label does nothing; the label goes so that only the widget shows.
    delete textLabel;
    textLabel = nullptr;
    layout->addWidget(widget);
    widget->show();
}

void MinimapPreviewPopup::setPreviewText(const QString& text)
{
    if (previewWidget)
        return;
    if (!textLabel) {
        textLabel = new QLabel(this);
        textLabel->setTextFormat(Qt::PlainText);
        textLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        textLabel->setAutoFillBackground(true);
        textLabel->setBackgroundRole(QPalette::Base);
        layout->addWidget(textLabel);
    }
    textLabel->setText(text);
}

int MinimapPreviewPopup::textLineHeight()
{
    // Uses the same system fixed font as the label, so callers can size the popup for a given
    // number of lines.
    return QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont)).lineSpacing();
}

void MinimapPreviewPopup::showAt(const QPoint& globalPosition)
{
    move(globalPosition);
    // An already visible popup is only moved, not shown again.
    if (isHidden())
        show();
}

} // namespace ZOQ
