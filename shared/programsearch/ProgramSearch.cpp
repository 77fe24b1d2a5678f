/*
 * Asks the user's login shell for its PATH by running it as a child process with bounded waits,
 * returning an empty string on any failure. The call blocks the calling thread.
 */
#include "shared/programsearch/ProgramSearch.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ZOQ::aiagent {

namespace {

constexpr int kStartWaitMs = 1500;
constexpr int kFinishWaitMs = 3000;
constexpr int kKillWaitMs = 500;

} // namespace

std::string loginShellPath()
{
    const QByteArray shell = qgetenv("SHELL");
    if (shell.isEmpty())
        return {};

    QProcess process;
    // Standard error stays on its own channel, so messages from start-up files do not end up in
    // the result.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QString::fromLocal8Bit(shell),
                  {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("printenv PATH")});
    if (!process.waitForStarted(kStartWaitMs))
        return {};
    // Start-up files that read their input see its end instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(kFinishWaitMs)) {
        process.kill();
        // After the kill, a short wait gives the process time to end before the QProcess is
        // destroyed.
        process.waitForFinished(kKillWaitMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    // Trimming drops the newline printenv adds, along with any surrounding whitespace.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().toStdString();
}

} // namespace ZOQ::aiagent
