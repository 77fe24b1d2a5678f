/*
 * Test support for the main window. It provides a prompt provider that answers dialogs from queues
 * and records what it was asked, and a wrapper that builds a MainWindow wired to that provider and
 * to a warning list. It also has small file helpers. Tests fill the queues before triggering an
 * action, then inspect asked, saveAsAsked and warnings afterwards. Events from the plug-in host's
 * bus can be gathered into vectors through record.
 */
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "prompts/PromptProvider.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"
#include "pluginhost/IPluginHost.h"

// Answers the window's questions and file dialogs from queues, and writes down what was asked.
class ScriptedPrompts final : public ZOQ::prompt::IProvider {
public:
    std::deque<ZOQ::prompt::Button> answers;
    std::deque<QString> saveAsPaths;
    std::deque<QStringList> openPaths;
    std::vector<ZOQ::prompt::Request> asked;
    std::vector<ZOQ::prompt::SaveAsRequest> saveAsAsked;
    std::function<void()> duringQuestion; // runs inside the question, like a nested event loop

    ZOQ::prompt::Button ask(QWidget*, ZOQ::prompt::Request const& request) override
    {
        // The request is recorded before the callback runs or an answer is taken, so asked also
        // lists questions that fell through to Cancel.
        asked.push_back(request);
        if (duringQuestion)
            std::exchange(duringQuestion, nullptr)();
        // An empty queue answers Cancel.
        if (answers.empty())
            return ZOQ::prompt::Button::Cancel;
        const ZOQ::prompt::Button answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString askSaveAsPath(QWidget*, ZOQ::prompt::SaveAsRequest const& request) override
    {
        saveAsAsked.push_back(request);
        // With no queued path, an empty path is returned.
        if (saveAsPaths.empty())
            return {};
        const QString path = saveAsPaths.front();
        saveAsPaths.pop_front();
        return path;
    }
    QStringList askOpenPaths(QWidget*, ZOQ::prompt::OpenRequest const&) override
    {
        if (openPaths.empty())
            return {};
        const QStringList paths = openPaths.front();
        openPaths.pop_front();
        return paths;
    }
    // The remaining dialogs return default-constructed results.
    QString askDirectory(QWidget*, ZOQ::prompt::DirectoryRequest const&) override { return {}; }
    ZOQ::prompt::TextResult askText(QWidget*, ZOQ::prompt::TextRequest const&) override { return {}; }
    ZOQ::prompt::ItemResult askItem(QWidget*, ZOQ::prompt::ItemRequest const&) override { return {}; }
    ZOQ::prompt::ReviewResult reviewChanges(QWidget*, ZOQ::prompt::ReviewRequest const&) override { return {}; }

    QStringList askedIds() const
    {
        QStringList ids;
        for (const auto& request : asked)
            ids << QString::fromStdString(request.id);
        return ids;
    }
};

// A main window over the real plug-in host, with its prompts and messages scripted.
struct DocumentsWindow {
    std::unique_ptr<ZOQ::MainWindow> window = std::make_unique<ZOQ::MainWindow>();
    // Shared with the window, so the test keeps a handle and can refill the queues after
    // construction.
    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    QStringList warnings; // "promptId|text"

    DocumentsWindow()
    {
        window->setPromptProvider(prompts);
        // The sink captures this, so the fixture must stay where it was built. Each warning is
        // stored as "id|text", and the middle argument is dropped.
        window->setMessageSink([this](const char* id, const QString&, const QString& text) {
            warnings << QString::fromLatin1(id) + QLatin1Char('|') + text;
        });
    }

    ZOQ::MainWindow& operator*() { return *window; }
    ZOQ::MainWindow* operator->() { return window.get(); }

    ZOQ::MainWindow::EditorTab* tab(std::uint64_t id) { return window->tabForDocument(id); }
    ZOQ::IEditorView* view(std::uint64_t id)
    {
        auto* record = tab(id);
        return record ? record->view.get() : nullptr;
    }
    // 0 when the window has no active tab widget.
    int tabCount() { return window->activeTabs() ? window->activeTabs()->count() : 0; }

    template <typename Event>
    ZOQ::plugin::SubscriptionToken record(std::vector<Event>& into)
    {
        // The vector is captured by reference, so it must outlive the subscription that the
        // returned token stands for.
        return window->pluginHost()->eventBus().template subscribe<Event>(
            [&into](Event const& event) { into.push_back(event); });
    }
};

// The process's own memory file opens, but reading its first page fails: a
// real file that cannot be read. Null where the system has no such file.
inline QString fileThatFailsToRead()
{
    const QString path = QStringLiteral("/proc/self/mem");
    QFile probe(path);
    char byte = 0;
    // read() returns -1 on an error, so a negative result tells a failed read from an empty file.
    // The read is only tried once open has succeeded.
    return probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && probe.read(&byte, 1) < 0 ? path : QString();
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unopenable file and an empty file both give empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE in a helper return from the helper only, so the calling test keeps
    // running after a failure here.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline void appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}
