#include "plugins/Ostrevane/wire/CommandRunner.h"

#include <memory>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace ZOQ::lsp {

namespace {

struct RunState {
    QByteArray output;
    bool done = false;
    std::function<void(CommandResult)> onDone;
};

} // namespace

QProcessCommandRunner::QProcessCommandRunner(QObject* parent)
    : QObject(parent)
{
}

QProcessCommandRunner::~QProcessCommandRunner()
{
    // The commands still running. Their callbacks belong to owners that may
    // be gone already: cut them off before ending the processes.
    const auto processes = findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly);
    for (QProcess* process : processes) {
        disconnect(process, nullptr, nullptr, nullptr);
        if (process->state() != QProcess::NotRunning) {
            // The whole group: a configure's compilers and scripts go with it.
            if (const qint64 pid = process->processId(); pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            process->kill();
            process->waitForFinished(kKillWaitMs);
        }
        delete process;
    }
}

void QProcessCommandRunner::run(const CommandSpec& spec, std::function<void(CommandResult)> onDone)
{
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so that ending the command ends what it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    if (!spec.workingDirectory.empty())
        process->setWorkingDirectory(QString::fromStdString(spec.workingDirectory));
    if (!spec.environment.empty()) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : spec.environment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        process->setProcessEnvironment(environment);
    }

    auto state = std::make_shared<RunState>();
    state->onDone = std::move(onDone);
    // Called at most once. The process leaves the runner first, so that a
    // callback that destroys the runner does not delete it mid-signal; it
    // goes once control is back in the event loop.
    auto finish = [process, state](CommandResult result) {
        state->done = true;
        result.output.assign(state->output.constData(), std::size_t(state->output.size()));
        process->setParent(nullptr);
        process->deleteLater();
        const auto onDone = std::move(state->onDone);
        if (onDone)
            onDone(std::move(result));
    };

    connect(process, &QProcess::readyRead, process, [process, state] {
        const QByteArray chunk = process->readAll();
        if (state->output.size() < kOutputCap)
            state->output.append(chunk);
    });
    connect(process, &QProcess::finished, process, [process, state, finish](int exitCode, QProcess::ExitStatus status) {
        if (state->done)
            return;
        // What was still unread when the process ended.
        state->output.append(process->readAll());
        finish({status == QProcess::NormalExit, exitCode, {}});
    });
    connect(process, &QProcess::errorOccurred, process, [state, finish](QProcess::ProcessError error) {
        // A crash is reported by the finished signal.
        if (error != QProcess::FailedToStart || state->done)
            return;
        finish({false, -1, {}});
    });

    QStringList args;
    args.reserve(qsizetype(spec.args.size()));
    for (const std::string& arg : spec.args)
        args.append(QString::fromStdString(arg));
    process->start(QString::fromStdString(spec.program), args, QIODevice::ReadWrite);
    // Nothing is ever written to it; a program that reads its input sees the end.
    process->closeWriteChannel();
}

} // namespace ZOQ::lsp
