#pragma once

#include <memory>
#include <string>

#include <QMainWindow>

#include "app/StartupOptions.h"

class QTabWidget;

namespace ZOQ {

namespace plugin {
class ILogger;
}

// A stand-in main window: one tab per file, read as UTF-8, in a plain editor view.
// It has the shape main relies on (construction from the options, activateAndOpen,
// restartRequested) and sets up logging and translations the way the full window does.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(StartupOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    bool restartRequested() const;
    plugin::ILogger& logger();

    static void installEarlyLogCapture();
    static std::string renderKnownDebugFlags();
    static QString diagnosticsDirectory();

public slots:
    void activateAndOpen(ZOQ::StartupOptions options);

private:
    void initSettingsAndDiagnostics(const StartupOptions& options);
    void openStartupContent(const StartupOptions& options);
    bool openFile(const StartupOptions::FileTarget& target, bool readOnly);
    void addUntitled();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace ZOQ
