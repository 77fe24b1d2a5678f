#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QDialogButtonBox;
class QLabel;

namespace ZOQ {

class AboutEffectCanvas;

// The About box: icon, name and version, the components the program is built
// with (the versions this build really uses), and the components that
// installed plug-ins bundle. Closing while a figure is on screen lets it leave
// first, for at most 2.5 s.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCloseFallbackMs = 2500;

    struct Component {
        QString name;
        QString licence;
        QString url;
    };
    struct PluginAttribution {
        QString pluginName;
        QString pluginId;
        QList<Component> components;
    };

    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    void setPluginAttributions(QList<PluginAttribution> attributions);
    // Starts the closing exit; false when there is nothing to wait for.
    bool startClosingExit(int result);
    QString pluginAttributionsHtml() const;
    void retranslateUi();

    AboutEffectCanvas* effectCanvas() const { return canvas; }
    QString headerHtml() const;
    QString creditsHtml() const;

    void accept() override;
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* iconLabel = nullptr;
    QLabel* header = nullptr;
    QLabel* credits = nullptr;
    QDialogButtonBox* buttons = nullptr;
    AboutEffectCanvas* canvas = nullptr;
    int pendingResult = -1;
    QList<PluginAttribution> attributions;
};

} // namespace ZOQ
