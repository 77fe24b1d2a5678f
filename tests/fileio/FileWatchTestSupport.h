#pragma once

// The fixture of the file watcher tests: a recording host and logger, the
// ways other programs write files, and a controller over a temporary folder.

#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <QFileSystemWatcher>

#include "fileio/FileWatchController.h"
#include "fileio/IFileWatchHost.h"
#include "plugin/ILogger.h"

namespace watchtest {

using namespace ZOQ;

// Records every call; tail operations answer with the file's real size (or the
// offset a bounded block reaches).
class RecordingHost : public IFileWatchHost {
public:
    QStringList calls;
    std::map<std::uint64_t, bool> modified;
    std::map<std::uint64_t, QString> paths;
    FileWatchController* rewatchOnReload = nullptr; // a host may watch again while reloading
    std::int64_t tailBlock = 0; // when set, an append takes at most this many bytes, as the window does

    bool isDocumentModified(std::uint64_t doc) const override
    {
        const auto it = modified.find(doc);
        return it != modified.end() && it->second;
    }
    void reloadDocumentFromDisk(std::uint64_t doc) override { calls << QString("reload %1").arg(doc); }
    void promptReloadDocument(std::uint64_t doc) override { calls << QString("prompt %1").arg(doc); }
    void markDocumentMissing(std::uint64_t doc) override { calls << QString("missing %1").arg(doc); }
    std::int64_t appendTailFromDisk(std::uint64_t doc, std::int64_t knownSize) override
    {
        calls << QString("append %1 %2").arg(doc).arg(knownSize);
        const std::int64_t size = QFileInfo(paths[doc]).size();
        return tailBlock > 0 ? std::min(size, knownSize + tailBlock) : size;
    }
    std::int64_t reloadTailFromDisk(std::uint64_t doc) override
    {
        calls << QString("reloadTail %1").arg(doc);
        if (rewatchOnReload)
            rewatchOnReload->watch(doc, paths[doc]);
        return QFileInfo(paths[doc]).size();
    }
    void setDocumentReadOnly(std::uint64_t doc, bool readOnly) override
    {
        calls << QString("readOnly %1 %2").arg(doc).arg(readOnly);
    }
};

struct RecordingLogger : plugin::ILogger {
    QStringList lines;
    void log(plugin::LogLevel level, std::string_view message) override
    {
        lines << QString::number(int(level)) + " " + QString::fromUtf8(message.data(), qsizetype(message.size()));
    }
};

inline void writeFile(const QString& path, const QByteArray& data, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(path);
    if (!f.open(mode) || f.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline void appendFile(const QString& path, const QByteArray& data)
{
    writeFile(path, data, QIODevice::WriteOnly | QIODevice::Append);
}

// How editors and tools save safely: write a sibling, then rename it over the file.
inline void replaceFile(const QString& path, const QByteArray& data)
{
    const QString tmp = path + ".tmp";
    writeFile(tmp, data);
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("cannot rename over %s", qPrintable(path));
}

inline void setMtime(const QString& path, const QDateTime& when)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// One controller watching doc.txt (document 1) in a fresh folder.
struct Fixture {
    QTemporaryDir dir;
    RecordingHost host;
    RecordingLogger logger;
    std::unique_ptr<FileWatchController> controller;
    QString path;

    Fixture()
        : controller(std::make_unique<FileWatchController>(host, &logger))
        , path(dir.filePath("doc.txt"))
    {
        writeFile(path, "first\n");
        host.paths[1] = path;
    }

    QFileSystemWatcher* systemWatcher() const { return controller->findChild<QFileSystemWatcher*>(); }
    const QTimer* timer(const char* name) const { return controller->findChild<QTimer*>(name); }

    // Waits until the system watcher has signalled and the burst has been handled.
    bool settle(QSignalSpy& spy) const
    {
        const QTimer* debounce = timer("debounce");
        bool ok = QTest::qWaitFor([&] { return spy.count() > 0; }, 5000);
        ok = ok && QTest::qWaitFor([&] { return !debounce->isActive(); }, 5000);
        spy.clear();
        return ok;
    }
};

} // namespace watchtest
