/*
 * Tests the helpers that create, inspect and remove the .zoq-compile-commands build folder.
 * inspectGeneratedDir sorts a path into Absent, Link, Foreign or Ours. removeGeneratedDir deletes
 * only an Ours folder: a real folder holding the marker as a regular file, as createGeneratedDir
 * leaves it. A UserFolder stands for the user's own build, and the tests check it survives every
 * removal.
 */
#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include "plugins/Ostrevane/assistant/GeneratedBuildDir.h"

using namespace ZOQ;
using lsp::GeneratedDirState;

namespace {

// QVERIFY2 names the failing path and returns from this helper only.
void writeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// The user's own build folder, which nothing here may touch.
struct UserFolder {
    QString path;
    // Lays out user-build with CMakeCache.txt and bin/app.
    explicit UserFolder(const QString& base)
        : path(base + QStringLiteral("/user-build"))
    {
        writeFile(path + QStringLiteral("/CMakeCache.txt"));
        writeFile(path + QStringLiteral("/bin/app"));
    }
    // True while both files exist, which shows no removal followed a link into the folder.
    bool intact() const
    {
        return QFileInfo::exists(path + QStringLiteral("/CMakeCache.txt"))
               && QFileInfo::exists(path + QStringLiteral("/bin/app"));
    }
};

} // namespace

class TestGeneratedBuildDir : public QObject {
    Q_OBJECT

private slots:
    void aLinkIsNeverRemovedNorFollowed();
    void aFolderWithoutTheMarkerIsLeftAlone();
    void ourFolderGoesWithoutFollowingLinksInside();
    void creatingLeavesTheMarker();
};

void TestGeneratedBuildDir::aLinkIsNeverRemovedNorFollowed()
{
    QTemporaryDir tmp;
    const UserFolder user(tmp.path());
    // Even a marker inside the linked folder does not make it ours.
    writeFile(user.path + QLatin1Char('/') + QLatin1String(lsp::kGeneratedDirMarker));
    const QString dir = tmp.path() + QStringLiteral("/project/.zoq-compile-commands");
    QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/project")));
    QVERIFY(QFile::link(user.path, dir));
    // A symlink counts as Link whatever it points to, and removal refuses it.
    QCOMPARE(lsp::inspectGeneratedDir(dir), GeneratedDirState::Link);
    QVERIFY(!lsp::removeGeneratedDir(dir));
    QVERIFY(user.intact());
    QVERIFY(QFileInfo(dir).isSymLink());

    // A dangling link and a plain file are not folders of ours either.
    const QString dangling = tmp.path() + QStringLiteral("/dangling");
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/nowhere"), dangling));
    QCOMPARE(lsp::inspectGeneratedDir(dangling), GeneratedDirState::Link);
    writeFile(tmp.path() + QStringLiteral("/plain"));
    // A regular file is reported as Link too, so Link covers anything present that is not a real
    // folder.
    QCOMPARE(lsp::inspectGeneratedDir(tmp.path() + QStringLiteral("/plain")), GeneratedDirState::Link);
    QCOMPARE(lsp::inspectGeneratedDir(tmp.path() + QStringLiteral("/absent")), GeneratedDirState::Absent);
}

void TestGeneratedBuildDir::aFolderWithoutTheMarkerIsLeftAlone()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/.zoq-compile-commands");
    writeFile(dir + QStringLiteral("/CMakeCache.txt"));
    // A real folder without the marker is Foreign and is kept with its contents.
    QCOMPARE(lsp::inspectGeneratedDir(dir), GeneratedDirState::Foreign);
    QVERIFY(!lsp::removeGeneratedDir(dir));
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/CMakeCache.txt")));

    // A marker that is a link to some file is no marker.
    writeFile(tmp.path() + QStringLiteral("/elsewhere"));
    // A marker that is a symlink, even to a regular file, still leaves the folder Foreign.
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/elsewhere"),
                        dir + QLatin1Char('/') + QLatin1String(lsp::kGeneratedDirMarker)));
    QCOMPARE(lsp::inspectGeneratedDir(dir), GeneratedDirState::Foreign);
    QVERIFY(!lsp::removeGeneratedDir(dir));
}

void TestGeneratedBuildDir::ourFolderGoesWithoutFollowingLinksInside()
{
    QTemporaryDir tmp;
    const UserFolder user(tmp.path());
    const QString dir = tmp.path() + QStringLiteral("/.zoq-compile-commands");
    QVERIFY(lsp::createGeneratedDir(dir));
    writeFile(dir + QStringLiteral("/CMakeCache.txt"));
    writeFile(dir + QStringLiteral("/CMakeFiles/3.25/CMakeSystem.cmake"));
    writeFile(dir + QStringLiteral("/.hidden"));
    // Links inside our folder point at the user's folder and file; removal must delete the links
    // themselves, not their targets.
    QVERIFY(QFile::link(user.path, dir + QStringLiteral("/linked-folder")));
    QVERIFY(QFile::link(user.path + QStringLiteral("/CMakeCache.txt"), dir + QStringLiteral("/linked-file")));
    QCOMPARE(lsp::inspectGeneratedDir(dir), GeneratedDirState::Ours);
    // Removing an Ours folder succeeds and takes nested and hidden files with it.
    QVERIFY(lsp::removeGeneratedDir(dir));
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(user.intact());
}

void TestGeneratedBuildDir::creatingLeavesTheMarker()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/.zoq-compile-commands");
    QVERIFY(lsp::createGeneratedDir(dir));
    QVERIFY(QFileInfo(dir + QLatin1Char('/') + QLatin1String(lsp::kGeneratedDirMarker)).isFile());
    // Not over something that is already there.
    QVERIFY(!lsp::createGeneratedDir(dir));
    // Creating fails when the parent is missing; the parent is not made.
    QVERIFY(!lsp::createGeneratedDir(tmp.path() + QStringLiteral("/no/parent")));
}

QTEST_GUILESS_MAIN(TestGeneratedBuildDir)
#include "tst_generatedbuilddir.moc"
