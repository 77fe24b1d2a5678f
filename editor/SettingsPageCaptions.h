#pragma once

#include <functional>
#include <vector>

#include <QObject>

class QWidget;

namespace ZOQ::editor {

// Caption functions of a settings page: each runs once when added and again
// on every language change of the page widget it is installed on.
class SettingsPageCaptions : public QObject {
    Q_OBJECT
public:
    static SettingsPageCaptions* installOn(QWidget* page);
    void add(std::function<void()> caption);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SettingsPageCaptions(QWidget* page);
    std::vector<std::function<void()>> captions_;
};

} // namespace ZOQ::editor
