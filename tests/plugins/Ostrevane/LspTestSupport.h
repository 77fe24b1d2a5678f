#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "plugins/Ostrevane/wire/LspTransport.h"
#include "plugins/Ostrevane/wire/MessageFraming.h"
#include "support/TestPaths.h"

namespace ZOQ::test {

inline QString lspFixture(const char* name)
{
    return zoqtest::sourcePath("/tests/plugins/Ostrevane/fixtures/") + QLatin1String(name);
}

inline std::string readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The bodies of a recorded byte stream, cut by the reader in one read.
inline std::vector<std::string> bodiesOf(std::string_view stream)
{
    lsp::MessageReader reader;
    reader.feed(stream);
    std::vector<std::string> bodies;
    while (auto body = reader.next())
        bodies.push_back(std::move(*body));
    return bodies;
}

// The system's interpreter, not a wrapper that needs PATH or HOME to work.
inline std::string python3Program()
{
    for (const char* candidate : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (QFileInfo(QString::fromLatin1(candidate)).isExecutable())
            return candidate;
    }
    return QStandardPaths::findExecutable(QStringLiteral("python3")).toStdString();
}

inline lsp::ServerLaunch fakeServer(std::vector<std::string> modeAndArgs)
{
    lsp::ServerLaunch launch;
    launch.program = python3Program();
    launch.args.push_back(lspFixture("fake_lsp_server.py").toStdString());
    for (std::string& arg : modeAndArgs)
        launch.args.push_back(std::move(arg));
    return launch;
}

inline lsp::ServerLaunch fakeServerWith(const QStringList& modeAndArgs)
{
    std::vector<std::string> args;
    for (const QString& arg : modeAndArgs)
        args.push_back(arg.toStdString());
    return fakeServer(std::move(args));
}

// A message stream in memory: records what the client sends and hands it
// what a test wants the server to have said.
class RecordingTransport final : public lsp::ILspTransport {
public:
    void sendPayload(std::string_view payload) override { sent.emplace_back(payload); }
    void setOnPayload(std::function<void(std::string)> onPayload) override { deliver = std::move(onPayload); }

    void receive(std::string body)
    {
        if (deliver)
            deliver(std::move(body));
    }

    std::vector<std::string> sent;
    std::function<void(std::string)> deliver;
};

} // namespace ZOQ::test
