#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "support/TestPaths.h"

// The built program run as a child process, its output collected as it comes.
class ProgramRun {
public:
    // The program users run, or its build that honours ZOQ_TEST_ANSWER_PROMPTS,
    // ZOQ_TEST_CLOSE_AFTER_MS and ZOQ_TEST_HANDOFF_TIMEOUT_MS (see main.cpp).
    enum class Build { Shipped, WithTestHooks };

    explicit ProgramRun(Build build = Build::Shipped)
        : m_build(build)
    {
    }

    static QString program(Build build = Build::Shipped)
    {
        return build == Build::Shipped ? zoqtest::binaryPath("/tarnwick") : zoqtest::binaryPath("/tarnwick_testhooks");
    }

    void start(const QStringList& arguments, const QString& workingFolder = QDir::currentPath())
    {
        // The tests read the program's information lines from its standard
        // error, which by default gets warnings and errors only.
        QProcessEnvironment environment = m_process.processEnvironment();
        if (environment.isEmpty())
            environment = QProcessEnvironment::systemEnvironment();
        if (m_informationOnTerminal && !environment.contains(QStringLiteral("ZOQ_LOG_LEVEL")))
            environment.insert(QStringLiteral("ZOQ_LOG_LEVEL"), QStringLiteral("info"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingFolder);
        m_process.start(program(m_build), arguments);
    }
    void setEnvironment(const QProcessEnvironment& environment) { m_process.setProcessEnvironment(environment); }
    // Runs with the terminal output users get, without ZOQ_LOG_LEVEL=info.
    void keepDefaultTerminalOutput() { m_informationOnTerminal = false; }

    // Waits until standard error holds the text; false when the time runs out or the program ends first.
    bool waitForStderr(const QByteArray& text, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!stderrText().contains(text)) {
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return stderrText().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    bool waitForExit(int timeoutMs = 15000) { return m_process.waitForFinished(timeoutMs); }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QByteArray stderrText()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }
    QByteArray stdoutText()
    {
        m_stdout += m_process.readAllStandardOutput();
        return m_stdout;
    }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }

    ~ProgramRun() { stop(); }

private:
    Build m_build;
    bool m_informationOnTerminal = true;
    QProcess m_process;
    QByteArray m_stderr;
    QByteArray m_stdout;
};
