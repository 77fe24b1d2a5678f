#pragma once

#include <optional>

#include <QObject>
#include <QPalette>

namespace ZOQ::syntax {

// The system colour scheme, for Qt releases without QStyleHints::colorScheme:
// on Linux the desktop portal's appearance setting where present, else the
// lightness of the application palette.
enum class ColorScheme { Unknown = 0, Light = 1, Dark = 2 };

// The scheme the application shows: the preferred one when the application
// chose one, else the system's.
ColorScheme systemColorScheme();
// A system scheme the tests (or a caller) impose; nothing returns to the system
// answer. The watcher announces the change as the desktop's would be.
void setColorSchemeOverride(std::optional<ColorScheme> scheme);

// Stands in for QStyleHints' colour-scheme interface: the current scheme, its
// change notification and the application's preferred scheme.
class ColorSchemeWatcher final : public QObject {
    Q_OBJECT
public:
    // The one watcher of the application, made on first use; null without a
    // GUI application object.
    static ColorSchemeWatcher* instance();

    ColorScheme colorScheme() const;
    // Unknown lets the system decide; Light or Dark give the application that
    // look (an application palette of that lightness) whatever the desktop says.
    void setPreferredColorScheme(ColorScheme scheme);
    ColorScheme preferredColorScheme() const { return preferred_; }
    // Asks the system again and announces a change.
    void recheck();

signals:
    void colorSchemeChanged(ZOQ::syntax::ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ColorSchemeWatcher(QObject* parent);

    ColorScheme preferred_ = ColorScheme::Unknown;
    ColorScheme announced_ = ColorScheme::Unknown;
    std::optional<QPalette> systemPalette_; // the palette before the application imposed one
    bool applyingPalette_ = false;
};

// A dark palette for the application's widgets, from the given light one.
QPalette darkPalette();

} // namespace ZOQ::syntax
