#pragma once

// Reads a printed PDF back: the text of each page, as pdftotext sees it.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace printtest {

inline QStringList pdfPages(const QString& path)
{
    QProcess process;
    // In content order, with the blanks between words that the page places apart.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline QString numberedLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

} // namespace printtest
