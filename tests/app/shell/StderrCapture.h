/*
 * Redirects file descriptor 2 to a temporary file on construction and puts the saved descriptor
 * back on the first call to text() or on destruction. Flushing stdio before each dup2 keeps
 * buffered output on the correct side of the switch. text() then rereads the whole file by name.
 */
#pragma once

#include <cstdio>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

// Sends this process's standard error to a temporary file while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QByteArray text()
    {
        restore();
        QFile reader(m_file.fileName());
        reader.open(QIODevice::ReadOnly);
        return reader.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
