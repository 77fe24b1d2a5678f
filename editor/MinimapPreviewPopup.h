#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace ZOQ {

// Frameless tool-tip window showing a few lines around the line under the
// mouse in the minimap: a live preview widget, or plain text.
class MinimapPreviewPopup final : public QWidget {
public:
    explicit MinimapPreviewPopup(QWidget* parent);
    ~MinimapPreviewPopup() override;

    // Lays out widget (not owned); a previous widget is detached, not deleted.
    void setPreviewWidget(QWidget* widget);
    // Plain text, ignored while a preview widget is set.
    void setPreviewText(const QString& text);
    // Line spacing of the system fixed-width font, for sizing text previews.
    static int textLineHeight();
    void showAt(const QPoint& globalPosition);

    QWidget* currentPreviewWidget() const { return previewWidget; }
    QLabel* currentTextLabel() const { return textLabel; }

private:
    QVBoxLayout* layout = nullptr;
    QPointer<QWidget> previewWidget;
    QLabel* textLabel = nullptr;
};

} // namespace ZOQ
