#pragma once

// The services a language server manager borrows, as tests need them: an
// editor holding texts in memory, a sink and a logger that keep what they
// hear, a host environment over one folder of programs, an in-memory
// transport, and a working fake server behind a small program wrapper; and
// the fixture every manager test class stands on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "plugin/IDiagnosticsSink.h"
#include "plugin/IEditorService.h"
#include "plugin/IPromptService.h"
#include "plugin/IStatusBar.h"
#include "plugins/Ostrevane/LspTestSupport.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/discovery/ServerConfig.h"
#include "plugins/Ostrevane/manager/LspManager.h"
#include "plugins/Ostrevane/wire/LspTransport.h"
#include "pluginhost/InMemorySettings.h"
#include "support/RecordingLogger.h"
#include "support/StubEditorService.h"

namespace ZOQ::test {

using plugin::CategorySpan;
using plugin::Diagnostic;
using plugin::DocumentEncoding;
using plugin::EditorPosition;
using plugin::IDiagnosticsSink;
using plugin::Indentation;
using plugin::LineEnding;
using plugin::LogLevel;
using plugin::MatchRange;
using plugin::SearchOptions;
using plugin::WrapIndentMode;

class RecordingSink final : public IDiagnosticsSink {
public:
    struct Publish {
        std::uint64_t doc = 0;
        std::string source;
        std::vector<Diagnostic> diagnostics;
    };
    void publishDiagnostics(std::uint64_t doc, std::string_view source,
                            std::vector<Diagnostic> const& diagnostics) override
    {
        publishes.push_back({doc, std::string(source), diagnostics});
    }
    void clearDiagnostics(std::uint64_t doc) override { cleared.push_back(doc); }
    // The last list published for the document, none when nothing was.
    std::optional<std::vector<Diagnostic>> last(std::uint64_t doc) const
    {
        for (auto it = publishes.rbegin(); it != publishes.rend(); ++it) {
            if (it->doc == doc)
                return it->diagnostics;
        }
        return std::nullopt;
    }
    // The text the mirror server holds, from its last "text:" hint.
    std::optional<std::string> serverText(std::uint64_t doc) const
    {
        const auto list = last(doc);
        if (!list)
            return std::nullopt;
        for (const Diagnostic& diagnostic : *list) {
            if (diagnostic.message.rfind("text:", 0) == 0)
                return diagnostic.message.substr(5);
        }
        return std::nullopt;
    }
    std::vector<Publish> publishes;
    std::vector<std::uint64_t> cleared;
};

// Documents as texts in memory; an id without a text is no document. Files
// open as the id `files` names for their path (their text read from disk
// when the document has none yet); the caret, selection, indentation and
// active document are what a test sets.
class FakeEditor final : public StubEditorService {
public:
    std::map<std::uint64_t, std::string> texts;
    std::map<std::uint64_t, std::string> colorizers;
    std::map<std::string, std::uint64_t> files;
    std::map<std::uint64_t, EditorPosition> carets;
    std::map<std::uint64_t, MatchRange> selections;
    std::vector<std::pair<std::string, EditorPosition>> openedAt;
    std::vector<std::uint64_t> textWrites;
    std::uint64_t active = 0;
    Indentation indent;
    std::function<void(std::uint64_t doc)> onWrite;

    std::string text(std::uint64_t doc) const override
    {
        const auto it = texts.find(doc);
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(std::uint64_t doc, std::string_view text) override
    {
        texts[doc] = std::string(text);
        textWrites.push_back(doc);
        if (onWrite)
            onWrite(doc);
    }
    std::int64_t length(std::uint64_t doc) const override { return std::int64_t(text(doc).size()); }
    std::string_view textInPlace(std::uint64_t doc) const override
    {
        const auto it = texts.find(doc);
        return it == texts.end() ? std::string_view() : std::string_view(it->second);
    }
    std::string colorizerId(std::uint64_t doc) const override
    {
        const auto it = colorizers.find(doc);
        return it == colorizers.end() ? std::string() : it->second;
    }

    std::uint64_t activeDocument() const override { return active; }
    std::string selectedText(std::uint64_t doc) const override
    {
        const MatchRange range = selectionRange(doc);
        if (range.start < 0 || range.end <= range.start)
            return {};
        return text(doc).substr(std::size_t(range.start), std::size_t(range.end - range.start));
    }
    MatchRange selectionRange(std::uint64_t doc) const override
    {
        const auto it = selections.find(doc);
        return it == selections.end() ? MatchRange{} : it->second;
    }
    EditorPosition caret(std::uint64_t doc) const override
    {
        const auto it = carets.find(doc);
        return it == carets.end() ? EditorPosition{} : it->second;
    }
    std::uint64_t openFile(std::filesystem::path const& path) override
    {
        const auto it = files.find(path.string());
        if (it == files.end())
            return 0;
        if (!texts.contains(it->second)) {
            QFile file(QString::fromStdString(path.string()));
            texts[it->second] = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        }
        return it->second;
    }
    std::uint64_t openFileAt(std::filesystem::path const& path, EditorPosition position) override
    {
        const std::uint64_t doc = openFile(path);
        if (doc) {
            openedAt.emplace_back(path.string(), position);
            carets[doc] = position;
            active = doc;
        }
        return doc;
    }
    Indentation indentation(std::uint64_t) const override { return indent; }
};

// Questions answered by the test: each kind by its function (none: Cancel
// or No), every request kept.
class ScriptedPrompts final : public plugin::IPromptService {
public:
    std::function<std::optional<std::string>(const plugin::TextInputRequest&)> onText;
    std::function<bool(const plugin::QuestionRequest&)> onYesNo;
    std::vector<plugin::TextInputRequest> texts;
    std::vector<plugin::QuestionRequest> questions;
    std::vector<plugin::MessageRequest> informations;

    std::string askDirectory(plugin::DirectoryRequest const&) override { return {}; }
    std::string askOpenPath(plugin::OpenFileRequest const&) override { return {}; }
    std::vector<std::string> askOpenPaths(plugin::OpenFileRequest const&) override { return {}; }
    std::string askSavePath(plugin::SaveFileRequest const&) override { return {}; }
    std::optional<std::string> askText(plugin::TextInputRequest const& request) override
    {
        texts.push_back(request);
        return onText ? onText(request) : std::nullopt;
    }
    plugin::ItemPickResult askItem(plugin::ItemPickRequest const&) override { return {}; }
    void showWarning(plugin::MessageRequest const&) override {}
    void showInformation(plugin::MessageRequest const& request) override { informations.push_back(request); }
    bool askYesNo(plugin::QuestionRequest const& request) override
    {
        questions.push_back(request);
        return onYesNo && onYesNo(request);
    }
};

class RecordingStatusBar final : public plugin::IStatusBar {
public:
    struct Message {
        std::string text;
        int timeoutMs = -1;
        plugin::StatusLevel level = plugin::StatusLevel::Info;
    };
    std::vector<Message> messages;
    void showMessage(std::string_view text, int timeoutMs, plugin::StatusLevel level) override
    {
        messages.push_back({std::string(text), timeoutMs, level});
    }
    void clearMessage() override {}
    std::unique_ptr<plugin::IStatusSegment> addSegment(std::string_view, int) override { return nullptr; }
};

// Programs are looked for in one folder only; files are tested on disk.
class FolderHostEnvironment final : public lsp::ILspHostEnvironment {
public:
    explicit FolderHostEnvironment(std::string programs, std::string loginShellPrograms = {})
        : programs_(std::move(programs))
        , loginShellPrograms_(std::move(loginShellPrograms))
    {
    }
    lsp::HostPlatform platform() const override { return lsp::HostPlatform::Linux; }
    lsp::DiscoveryEnv discoveryEnv() const override { return envOver({programs_}); }
    lsp::DiscoveryEnv extendedDiscoveryEnv() const override
    {
        ++extendedSearches;
        return envOver({programs_, loginShellPrograms_});
    }
    std::vector<std::pair<std::string, std::string>> serverEnvironment() const override { return {}; }
    std::optional<std::string> lookupVar(std::string_view) const override { return std::nullopt; }
    bool exists(const std::string& path) const override { return QFileInfo::exists(QString::fromStdString(path)); }
    bool hasFileWithExtension(const std::string& folder, std::string_view extension) const override
    {
        const QString pattern = QLatin1Char('*') + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
        return !QDir(QString::fromStdString(folder)).entryList({pattern}, QDir::Files).isEmpty();
    }
    bool isEditorConfigRoot(const std::string&) const override { return false; }
    bool hasProgram(const std::string& name) const override { return programPath(name).has_value(); }
    std::optional<std::string> programPath(const std::string& name) const override
    {
        const std::string path = programs_ + "/" + name;
        if (lsp::isRunnableProgram(path))
            return path;
        return std::nullopt;
    }

    mutable int extendedSearches = 0;

private:
    lsp::DiscoveryEnv envOver(std::vector<std::string> dirs) const
    {
        lsp::DiscoveryEnv env;
        for (std::string& dir : dirs) {
            if (!dir.empty())
                env.pathDirs.push_back(std::move(dir));
        }
        env.suffixes = {""};
        env.isExecutable = [](const std::string& path) { return lsp::isRunnableProgram(path); };
        return env;
    }

    std::string programs_;
    std::string loginShellPrograms_;
};

inline lsp::ServerConfig definition(std::string language, std::string command, std::vector<std::string> extensions,
                                    std::vector<std::string> args = {})
{
    lsp::ServerConfig config;
    config.language = std::move(language);
    config.command = std::move(command);
    config.extensions = std::move(extensions);
    config.args = std::move(args);
    return config;
}

// A program named `name` in `folder` that runs the fake server with the
// arguments it is given.
inline bool writeFakeServerProgram(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string script = "#!/bin/sh\nexec '" + python3Program() + "' '"
                               + lspFixture("fake_lsp_server.py").toStdString() + "' \"$@\"\n";
    file.write(script.data(), qint64(script.size()));
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An empty file at `path`, its folders made first.
inline bool touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

inline QJsonObject parseObject(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// A server transport in memory: what the client sends is kept, what a test
// wants the server to say is handed in. Its end is reported through the
// event loop, as a process's is.
class MemoryTransport final : public lsp::ILspServerTransport {
public:
    bool start(const lsp::ServerLaunch& launch) override
    {
        launches.push_back(launch);
        return startSucceeds;
    }
    void stop() override { stopped = true; }
    void sendPayload(std::string_view payload) override { sent.push_back(parseObject(std::string(payload))); }
    void setOnPayload(std::function<void(std::string)> onPayload) override { deliver = std::move(onPayload); }
    void setOnClosed(std::function<void(bool, std::int32_t)> onClosed) override { closed = std::move(onClosed); }
    void setOnStderr(std::function<void(std::string)> onStderr) override { stderrLine = std::move(onStderr); }

    void receive(const QJsonObject& message)
    {
        if (deliver)
            deliver(QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString());
    }
    // Answers the client's "initialize" with these capabilities.
    void answerInitialize(const QJsonObject& capabilities = {})
    {
        for (const QJsonObject& message : sent) {
            if (message.value("method").toString() == QLatin1String("initialize")) {
                receive(QJsonObject{{"jsonrpc", "2.0"},
                                    {"id", message.value("id")},
                                    {"result", QJsonObject{{"capabilities", capabilities}}}});
                return;
            }
        }
    }
    void endLater(bool crashed, std::int32_t exitCode)
    {
        auto alive = alive_;
        QTimer::singleShot(0, [this, alive, crashed, exitCode] {
            if (*alive && !stopped && closed)
                closed(crashed, exitCode);
        });
    }
    std::vector<QJsonObject> sentWith(const QString& method) const
    {
        std::vector<QJsonObject> found;
        for (const QJsonObject& message : sent) {
            if (message.value("method").toString() == method)
                found.push_back(message);
        }
        return found;
    }
    ~MemoryTransport() override { *alive_ = false; }

    bool startSucceeds = true;
    bool stopped = false;
    std::vector<lsp::ServerLaunch> launches;
    std::vector<QJsonObject> sent;
    std::function<void(std::string)> deliver;
    std::function<void(bool, std::int32_t)> closed;
    std::function<void(std::string)> stderrLine;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Makes memory transports and keeps a way to reach each while it lives.
struct MemoryTransportFactory {
    struct Made {
        MemoryTransport* transport = nullptr;
        std::shared_ptr<bool> alive;
        bool living() const { return *alive; }
    };
    std::vector<Made> made;
    bool startSucceeds = true;
    bool returnsNone = false;

    lsp::LspManager::TransportFactory factory()
    {
        return [this]() -> std::unique_ptr<lsp::ILspServerTransport> {
            if (returnsNone)
                return nullptr;
            auto transport = std::make_unique<MemoryTransport>();
            transport->startSucceeds = startSucceeds;
            made.push_back({transport.get(), transport->alive_});
            return transport;
        };
    }
    MemoryTransport& latest() { return *made.back().transport; }
};

// What every manager test class stands on: a sandbox holding a folder of
// programs (the fake server under the names the test gives) and a project
// marked by ".git", the services the manager borrows, and the manager once
// made. A test class derives from QObject and then from it, makes its
// programs and project in initTestCase() and resets `manager` in cleanup(),
// so that the manager never outlives what it borrows.
struct ManagerFixture {
    QTemporaryDir sandbox;
    QString programs;      // "bin": the folder the host finds programs in
    QString shellPrograms; // "shellbin": the login shell's, when a test asks for it
    QString project;
    FakeEditor editor;
    RecordingSink sink;
    RecordingLogger log;
    plugin_host::detail::InMemorySettings settings;
    std::unique_ptr<FolderHostEnvironment> env;
    MemoryTransportFactory transports;
    std::unique_ptr<lsp::LspManager> manager;

    // The fake server as each of `servers` in "bin" (and each of
    // `shellServers` in "shellbin", for the login shell's search), and the
    // host environment over those folders. False, with a warning saying
    // which step failed, when one does.
    [[nodiscard]] bool makePrograms(const QStringList& servers, const QStringList& shellServers = {})
    {
        if (!sandbox.isValid())
            return failed(QStringLiteral("no sandbox folder: ") + sandbox.errorString());
        programs = sandbox.filePath(QStringLiteral("bin"));
        if (!makeServers(programs, servers))
            return false;
        if (!shellServers.isEmpty()) {
            shellPrograms = sandbox.filePath(QStringLiteral("shellbin"));
            if (!makeServers(shellPrograms, shellServers))
                return false;
        }
        env = std::make_unique<FolderHostEnvironment>(programs.toStdString(), shellPrograms.toStdString());
        return true;
    }
    // The folder `name` of the sandbox with a ".git" marker, as `project`.
    [[nodiscard]] bool makeProject(const QString& name = QStringLiteral("project"))
    {
        project = sandbox.filePath(name);
        return QDir().mkpath(project + "/.git") || failed(QStringLiteral("cannot make ") + project + "/.git");
    }
    // The manager over the fixture's services with `configs`, its servers
    // reached through `factory` or, when none is given, the memory transports.
    void makeManager(std::vector<lsp::ServerConfig> configs, lsp::LspManager::TransportFactory factory = {})
    {
        manager = std::make_unique<lsp::LspManager>(editor, sink, log, settings, std::move(configs), *env,
                                                    factory ? std::move(factory) : transports.factory());
    }

private:
    static bool failed(const QString& what)
    {
        qWarning("%s", qPrintable(what));
        return false;
    }
    static bool makeServers(const QString& folder, const QStringList& names)
    {
        if (!QDir().mkpath(folder))
            return failed(QStringLiteral("cannot make ") + folder);
        for (const QString& name : names) {
            if (!writeFakeServerProgram(folder, name))
                return failed(QStringLiteral("cannot write the program ") + folder + '/' + name);
        }
        return true;
    }
};

} // namespace ZOQ::test
