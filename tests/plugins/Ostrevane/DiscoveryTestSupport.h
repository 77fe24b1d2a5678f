/*
 * Helpers for discovery tests. qlist copies a vector of std::string into a QStringList in the same
 * order. writeFile first makes any missing parent folders, then writes the bytes and sets the
 * permissions. The two permission sets differ only by the three execute bits, so a test marks a
 * file as runnable by passing kRunnableFile.
 */
#pragma once

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

namespace ZOQ::test {

inline QStringList qlist(const std::vector<std::string>& strings)
{
    QStringList list;
    for (const std::string& s : strings)
        list.append(QString::fromStdString(s));
    return list;
}

constexpr auto kReadableFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                               | QFileDevice::ReadOther;
constexpr auto kRunnableFile = kReadableFile | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// Writes a file, making its folders; a failure fails the calling test.
inline void writeFile(const QString& path, const QByteArray& content = {},
                      QFileDevice::Permissions permissions = kReadableFile)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // Comparing against content.size() catches a short write. These macros return only from this
    // helper, so the calling test keeps running after a failure here.
    QCOMPARE(file.write(content), content.size());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

} // namespace ZOQ::test
