#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <QFile>
#include <QString>
#include <QStringList>

#include "app/MainWindow.h"
#include "app/MainWindowPluginHost.h"
#include "plugin/Events.h"

// A plug-in host that writes down what the window asks of it, in order.
class RecordingHost final : public ZOQ::IMainWindowPluginHost {
public:
    explicit RecordingHost(std::shared_ptr<QStringList> log)
        : journal(std::move(log))
    {
    }
    void shutdownAll() override { *journal << "shutdownAll"; }
    void publishRaw(std::type_index type, void const* event) override
    {
        namespace ev = ZOQ::plugin::events;
        if (type == typeid(ev::AppAboutToQuit))
            *journal << "AppAboutToQuit";
        else if (type == typeid(ev::HostWindowShown))
            *journal << "HostWindowShown";
        else if (type == typeid(ev::DocumentOpened))
            *journal << "DocumentOpened " + QString::fromStdString(static_cast<ev::DocumentOpened const*>(event)->path);
        else if (type == typeid(ev::ActiveDocumentChanged))
            *journal << QStringLiteral("ActiveDocumentChanged %1")
                            .arg(static_cast<ev::ActiveDocumentChanged const*>(event)->doc);
    }

private:
    std::shared_ptr<QStringList> journal;
};

inline ZOQ::PluginHostMaker recordingHostMaker(std::shared_ptr<QStringList> journal)
{
    return [journal](ZOQ::MainWindow&) { return std::make_unique<RecordingHost>(journal); };
}

inline void writeTextFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
