#pragma once

// What the tests of the main window's plug-in services share: a logger that
// writes down every line, and a window built without any plug-in folder.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/ILogger.h"
#include "support/TestPaths.h"

namespace servicetest {

class RecordingLogger final : public ZOQ::plugin::ILogger {
public:
    void log(ZOQ::plugin::LogLevel level, std::string_view message) override
    {
        entries.emplace_back(level, std::string(message));
    }
    bool contains(std::string_view text) const
    {
        for (const auto& entry : entries) {
            if (entry.second.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<std::pair<ZOQ::plugin::LogLevel, std::string>> entries;
};

// The application identity of the program, INI settings, and no plug-ins.
inline void prepareApplication(const QTemporaryDir& noPlugins)
{
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    qputenv("ZOQ_PLUGIN_DIR", noPlugins.path().toUtf8());
    qputenv("ZOQ_PLUGIN_PATH", QByteArray());
    qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
    qputenv("ZOQ_USER_DATA_DIR", (noPlugins.path() + QStringLiteral("/userdata")).toUtf8());
}

inline std::unique_ptr<ZOQ::MainWindow> makeWindow()
{
    auto window = std::make_unique<ZOQ::MainWindow>();
    window->setMessageSink([](const char*, const QString&, const QString&) {});
    return window;
}

} // namespace servicetest
