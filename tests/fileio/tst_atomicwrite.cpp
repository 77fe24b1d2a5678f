#include "fileio/AtomicWrite.h"
#include "fileio/RecoveryCopies.h"

#include "support/FilePermissions.h"
#include "fileio/KilledWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ZOQ::filewrite::writeAtomically;
using ZOQ::filewrite::WriteResult;

namespace {

constexpr QIODevice::OpenMode kMode = QIODevice::WriteOnly | QIODevice::Truncate;

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot prepare %s", qPrintable(path));
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Recovery");
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

void setMode(const QString& path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Makes files larger than `bytes` fail with EFBIG instead of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

class TestAtomicWrite : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    bool m_permissionsBind = false;
    int m_folders = 0;

    QString freshFolder()
    {
        const QString path = m_root.filePath(QString::number(++m_folders));
        QDir().mkpath(path);
        return path;
    }

    // A file holding `old` in a folder that takes no new files.
    QString fileInReadOnlyFolder(const QByteArray& old)
    {
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notes.txt");
        put(path, old);
        setMode(folder, 0555);
        return path;
    }

    // Runs this executable as a writing child; returns it finished.
    void runChild(QProcess& child, const QString& path, qsizetype size, qint64 limit, bool enforce)
    {
        ZOQ::test::startChildWrite(child, path, size, limit, enforce);
        QVERIFY(child.waitForStarted());
    }

    // A writing child killed by SIGXFSZ when the file passes 1 MB of its 4 MB.
    void killInTheMiddleOfTheWrite(const QString& path, bool enforce)
    {
        QProcess child;
        runChild(child, path, 4 << 20, 1 << 20, enforce);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_permissionsBind = ZOQ::test::enforceFilePermissions();
    }

    void cleanup()
    {
        // Read-only folders would keep the temporary root from being removed.
        QDirIterator it(m_root.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            setMode(it.next(), 0755);
    }

    void writes_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file yet
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("new file") << QByteArray() << QByteArray("hello\n");
        QTest::newRow("longer content") << QByteArray("old") << QByteArray("new and longer\n");
        QTest::newRow("shorter content") << QByteArray("old and longer\n") << QByteArray("new");
        QTest::newRow("empty over content") << QByteArray("old") << QByteArray("");
        QTest::newRow("empty new file") << QByteArray() << QByteArray("");
        QTest::newRow("binary") << QByteArray("x") << QByteArray("\x00\xFF\r\n\x1A", 5);
        // Large pieces are written through a small buffer: every part of them arrives, in order.
        QByteArray large(5 * (1 << 20) / 2 + 3, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char('a' + (i * 7 + i / 4093) % 26);
        QTest::newRow("several megabytes") << QByteArray("old") << large;
    }

    void writes()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, bytes);
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/file.txt");
        if (!before.isNull())
            put(path, before);
        int calls = 0;
        const WriteResult r = writeAtomically(path, bytes, kMode, [&] { ++calls; });
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.attempts, 1);
        QCOMPARE(calls, 1);
        QVERIFY(r.error.empty());
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(contentOf(path), bytes);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("file.txt")});
        // In pieces (an empty one among them), the file holds them one after the other.
        const QByteArray tail("tail");
        const qsizetype cut = bytes.size() / 2;
        const ZOQ::filewrite::Pieces pieces{QByteArrayView(bytes).first(cut), QByteArrayView(),
                                            QByteArrayView(bytes).sliced(cut), QByteArrayView(tail)};
        QVERIFY(writeAtomically(path, pieces, kMode, {}).ok);
        QCOMPARE(contentOf(path), bytes + tail);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("file.txt")});
    }

    void keepsPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0755") << 0755;
        QTest::newRow("0600") << 0600;
    }

    void keepsPermissions()
    {
        QFETCH(int, mode);
        const QString path = freshFolder() + QStringLiteral("/script.sh");
        put(path, "old");
        setMode(path, mode_t(mode));
        QVERIFY(writeAtomically(path, "new", kMode, {}).ok);
        QCOMPARE(int(modeOf(path)), mode);
        QCOMPARE(contentOf(path), QByteArray("new"));
    }

    void followsSymbolicLinks()
    {
        const QString folder = freshFolder();
        const QString target = folder + QStringLiteral("/real.txt");
        const QString link = folder + QStringLiteral("/link.txt");
        put(target, "old");
        QVERIFY(QFile::link(target, link));
        const WriteResult r = writeAtomically(link, "new", kMode, {});
        QVERIFY2(r.ok, r.error.c_str());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contentOf(target), QByteArray("new"));
        QCOMPARE(entries(folder), (QStringList{QStringLiteral("link.txt"), QStringLiteral("real.txt")}));
    }

    void targetIsDirectory()
    {
        const QString path = freshFolder() + QStringLiteral("/dir");
        QDir().mkpath(path);
        put(path + QStringLiteral("/inside"), "keep");
        int calls = 0;
        const WriteResult r = writeAtomically(path, "new", kMode, [&] { ++calls; });
        QVERIFY(!r.ok);
        QCOMPARE(r.attempts, 4);
        QCOMPARE(calls, 4);
        QVERIFY(!r.error.empty());
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(contentOf(path + QStringLiteral("/inside")), QByteArray("keep"));
    }

    void unwritableTarget()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QString path = freshFolder() + QStringLiteral("/ro.txt");
        put(path, "old");
        setMode(path, 0444);
        int calls = 0;
        const WriteResult r = writeAtomically(path, "new", kMode, [&] { ++calls; });
        QVERIFY(!r.ok);
        QCOMPARE(r.attempts, 4);
        QCOMPARE(calls, 4);
        QVERIFY(!r.error.empty());
        QCOMPARE(contentOf(path), QByteArray("old"));
    }

    void becomesWritableAfterTheFirstFailure()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QString path = freshFolder() + QStringLiteral("/later.txt");
        put(path, "old");
        setMode(path, 0444);
        int calls = 0;
        const WriteResult r = writeAtomically(path, "new", kMode, [&] {
            if (++calls == 2)
                setMode(path, 0644);
        });
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.attempts, 2);
        QCOMPARE(calls, 2);
        QVERIFY(r.error.empty());
        QCOMPARE(contentOf(path), QByteArray("new"));
    }

    void readOnlyFolderRefusesNewFiles()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QString folder = freshFolder();
        setMode(folder, 0555);
        const WriteResult r = writeAtomically(folder + QStringLiteral("/new.txt"), "new", kMode, {});
        QVERIFY(!r.ok);
        QCOMPARE(r.attempts, 4);
        QVERIFY(entries(folder).isEmpty());
    }

    // A writable file in a folder that takes no temporary file is written in
    // place: same file, same permissions, no copy left behind.
    void readOnlyFolderWritesInPlace()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/notes.txt");
        put(path, "old content that is longer than the new one");
        setMode(path, 0640);
        const ino_t inode = inodeOf(path);
        setMode(folder, 0555);
        const WriteResult r = writeAtomically(path, "new", kMode, {});
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.attempts, 1);
        QCOMPARE(contentOf(path), QByteArray("new"));
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(int(modeOf(path)), 0640);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("notes.txt")});
        QVERIFY(entries(recoveryFolder()).isEmpty());
        QVERIFY(
            writeAtomically(path, ZOQ::filewrite::Pieces{QByteArrayView("in "), QByteArrayView("pieces")}, kMode, {})
                .ok);
        QCOMPARE(contentOf(path), QByteArray("in pieces"));
        QCOMPARE(inodeOf(path), inode);
    }

    // The in-place write fails half-way (the file may not grow): the file
    // gets its old content back and the write is not retried.
    void inPlaceFailurePutsTheOldContentBack()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QByteArray old(1000, 'o');
        const QString path = fileInReadOnlyFolder(old);
        int calls = 0;
        WriteResult r;
        {
            FileSizeLimit limit(4096);
            r = writeAtomically(path, QByteArray(65536, 'n'), kMode, [&] { ++calls; });
        }
        QVERIFY(!r.ok);
        QCOMPARE(r.attempts, 1);
        QCOMPARE(calls, 1);
        QVERIFY2(QByteArray::fromStdString(r.error).contains("previous content"), r.error.c_str());
        QVERIFY(r.recoveryCopy.empty());
        QCOMPARE(contentOf(path), old);
        QVERIFY(entries(recoveryFolder()).isEmpty());
    }

    // No copy of the current content can be kept: the file is not touched.
    void inPlaceRefusedWithoutACopy()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QByteArray old(8192, 'o');
        const QString path = fileInReadOnlyFolder(old);
        WriteResult r;
        {
            FileSizeLimit limit(4096);
            r = writeAtomically(path, QByteArray(100, 'n'), kMode, {});
        }
        QVERIFY(!r.ok);
        QCOMPARE(r.attempts, 4);
        QVERIFY2(QByteArray::fromStdString(r.error).contains("was not changed"), r.error.c_str());
        QCOMPARE(contentOf(path), old);
    }

    // A writer killed in the middle of the write (SIGXFSZ when the file
    // passes 1 MB) leaves the old file whole.
    void killedDuringTheWrite()
    {
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/doc.txt");
        const QByteArray old(200000, 'o');
        put(path, old);
        QProcess child;
        runChild(child, path, 4 << 20, 1 << 20, false);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(child.readAllStandardOutput().startsWith("writing\n"));
        QCOMPARE(contentOf(path), old);
    }

    // Killed in the middle of an in-place write: the file is cut short, but
    // its whole previous content is in the recovery folder.
    void killedDuringAnInPlaceWrite()
    {
        if (!m_permissionsBind)
            QSKIP("file permissions do not bind this process");
        const QByteArray old(200000, 'o');
        const QString path = fileInReadOnlyFolder(old);
        killInTheMiddleOfTheWrite(path, true);
        QVERIFY(contentOf(path) != old);
        const std::vector<ZOQ::recovery::LeftCopy> left = ZOQ::recovery::leftCopies();
        QCOMPARE(left.size(), std::size_t(1));
        QVERIFY(QFileInfo(left.front().copy).fileName().startsWith(QStringLiteral("notes.txt.")));
        QCOMPARE(left.front().target, QFileInfo(path).canonicalFilePath());
        QCOMPARE(contentOf(left.front().copy), old);
        QCOMPARE(entries(recoveryFolder()).size(), 2); // the copy and its record
        ZOQ::recovery::dropCopy(left.front().copy);
        QVERIFY(entries(recoveryFolder()).isEmpty());
    }

    // A file with other hard links is written in place, so every name keeps
    // seeing it; killed half-way, its old content is left for the next start,
    // which puts it back through every name.
    void hardLinkedFileIsWrittenInPlace()
    {
        const QString folder = freshFolder();
        const QString path = folder + QStringLiteral("/doc.txt");
        const QString other = folder + QStringLiteral("/other-name.txt");
        put(path, "old");
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        const ino_t inode = inodeOf(path);
        const WriteResult r = writeAtomically(path, "new content", kMode, {});
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(contentOf(other), QByteArray("new content"));
        QVERIFY(entries(recoveryFolder()).isEmpty());

        const QByteArray old(200000, 'o');
        put(path, old);
        killInTheMiddleOfTheWrite(path, false);
        QVERIFY(contentOf(other) != old);
        const std::vector<ZOQ::recovery::LeftCopy> left = ZOQ::recovery::leftCopies();
        QCOMPARE(left.size(), std::size_t(1));
        QString error;
        QVERIFY2(ZOQ::recovery::putBack(left.front(), error), qPrintable(error));
        QCOMPARE(contentOf(other), old);
        QCOMPARE(inodeOf(path), inode);
        QVERIFY(ZOQ::recovery::leftCopies().empty());
        QVERIFY(entries(recoveryFolder()).isEmpty());
    }

    // The copies are the user's text: their folder is the user's alone, also
    // when it existed before with the usual rights, and when it falls back to
    // the shared temporary folder.
    void recoveryFolderIsPrivate()
    {
        const QString folder = ZOQ::recovery::recoveryFolder();
        QCOMPARE(folder, recoveryFolder());
        QCOMPARE(int(modeOf(folder)), 0700);
        setMode(folder, 0755);
        QCOMPARE(ZOQ::recovery::recoveryFolder(), folder);
        QCOMPARE(int(modeOf(folder)), 0700);

        // A symbolic link in its place (to wherever) is not used, nor written through.
        const QString elsewhere = freshFolder();
        setMode(elsewhere, 0700);
        QVERIFY(QDir().rmdir(folder));
        QVERIFY(QFile::link(elsewhere, folder));
        QString error;
        QCOMPARE(ZOQ::recovery::recoveryFolder(&error), QString());
        QVERIFY2(error.contains(QStringLiteral("not a private folder")), qPrintable(error));
        const QString path = fileInReadOnlyFolder("old");
        const WriteResult r = m_permissionsBind ? writeAtomically(path, "new", kMode, {}) : WriteResult{};
        QVERIFY(QFile::remove(folder));
        QVERIFY(entries(elsewhere).isEmpty());
        if (m_permissionsBind) {
            QVERIFY(!r.ok);
            QCOMPARE(contentOf(path), QByteArray("old"));
        }
        QCOMPARE(ZOQ::recovery::recoveryFolder(), folder);
    }

    // The owner and group of the file stay those it had, and the file keeps
    // its name's other properties (mode).
    void keepsOwnerAndGroup()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QString path = freshFolder() + QStringLiteral("/theirs.txt");
        put(path, "old");
        setMode(path, 0646); // writable by root without its capabilities (as "other")
        const QByteArray encoded = QFile::encodeName(path);
        QCOMPARE(::chown(encoded.constData(), 65534, 65534), 0);
        const WriteResult r = writeAtomically(path, "new", kMode, {});
        QVERIFY2(r.ok, r.error.c_str());
        struct stat st {};
        QCOMPARE(::stat(encoded.constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
        QCOMPARE(int(st.st_mode & 07777), 0646);
        QCOMPARE(contentOf(path), QByteArray("new"));
    }

    // A full disk (a small file system of its own) is named as such, with
    // the path, whether the save goes through a new file or in place, and the
    // file keeps its content.
    void fullDiskSaysSo_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("size");
        QTest::newRow("new file replaces") << false << 200000;
        QTest::newRow("in place") << true << 200000;
        QTest::newRow("new file replaces, several megabytes") << false << 3 * (1 << 20);
        QTest::newRow("in place, several megabytes") << true << 3 * (1 << 20);
    }

    void fullDiskSaysSo()
    {
        QFETCH(bool, inPlace);
        QFETCH(int, size);
        const QString disk = freshFolder();
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            QSKIP("a small file system cannot be mounted here (needs root)");
        const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const QString path = disk + QStringLiteral("/notes.txt");
        const QByteArray old(1000, 'o');
        put(path, old);
        if (inPlace)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(disk + "/link.txt").constData())
                    == 0);
        const WriteResult r = writeAtomically(path, QByteArray(size, 'n'), kMode, {});
        QVERIFY(!r.ok);
        QVERIFY2(QByteArray::fromStdString(r.error).contains("The disk is full"), r.error.c_str());
        QVERIFY2(QByteArray::fromStdString(r.error).contains(path.toUtf8()), r.error.c_str());
        QCOMPARE(contentOf(path), old);
        // What fits is written as usual.
        QVERIFY(writeAtomically(path, QByteArray(100, 'n'), kMode, {}).ok);
        QCOMPARE(contentOf(path), QByteArray(100, 'n'));
        QVERIFY(entries(recoveryFolder()).isEmpty());
    }

    // SIGKILL at moments spread over the write (the temporary file may have
    // no name until the commit, so it cannot be watched for): readers find
    // the old or the new content, whole.
    void killedAtAnyMoment()
    {
        const QByteArray old(1 << 20, 'o');
        const qsizetype size = 64 << 20;
        for (int delayMs : {0, 3, 10, 30, 100}) {
            const QString folder = freshFolder();
            const QString path = folder + QStringLiteral("/doc.txt");
            put(path, old);
            QProcess child;
            runChild(child, path, size, 0, false);
            QVERIFY(child.waitForReadyRead(30000));
            if (!child.waitForFinished(delayMs))
                ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(30000);
            QCOMPARE(child.state(), QProcess::NotRunning);
            const QByteArray now = contentOf(path);
            QVERIFY2(now == old || now == QByteArray(size, 'N'), qPrintable(QString::number(now.size())));
        }
    }
};

int main(int argc, char** argv)
{
    if (ZOQ::test::isChildWrite(argc, argv))
        return ZOQ::test::childWrite(argc, argv);
    QCoreApplication app(argc, argv);
    TestAtomicWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atomicwrite.moc"
