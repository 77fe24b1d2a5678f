#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/ProgramRun.h"
#include "fileio/KilledWriter.h"
#include "fileio/RecoveryCopies.h"
#include "shell/Version.h"

// A save that writes in place (the folder takes no new file) killed in the
// middle of the write, then the real program started again: it finds what
// the save kept and asks, and the answer is carried out.
class TestInterruptedSave : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    static QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A file holding `old` in a folder that takes no new files, cut short by a
    // writer killed in the middle of its in-place write.
    QString interruptedSave(const QByteArray& old)
    {
        const QString folder = m_root.filePath(QString::number(++m_folders));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/notes.txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size())
            return {};
        file.close();
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        QProcess child;
        ZOQ::test::startChildWrite(child, path, 4 << 20, 1 << 20, true);
        if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::CrashExit)
            return {};
        return path;
    }

    int m_folders = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + "/Quorvane/Tarnwick.ini";
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("app/singleInstance/enabled", false);
    }

    void cleanupTestCase()
    {
        QDirIterator it(m_root.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
    }

    void theNextStartOffersWhatTheSaveKept_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("putBack");
        QTest::newRow("put back (the default)") << "accept" << true;
        QTest::newRow("ask again later (escape)") << "reject" << false;
    }

    void theNextStartOffersWhatTheSaveKept()
    {
        QFETCH(QString, answer);
        QFETCH(bool, putBack);
        const QByteArray old(200000, 'o');
        const QString path = interruptedSave(old);
        QVERIFY(!path.isEmpty());
        const QByteArray cut = contentOf(path);
        QVERIFY(cut != old);
        QCOMPARE(ZOQ::recovery::leftCopies().size(), std::size_t(1));

        ProgramRun run(ProgramRun::Build::WithTestHooks);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZOQ_TEST_ANSWER_PROMPTS", answer);
        run.setEnvironment(environment);
        run.start({});
        QVERIFY2(run.waitForStderr("test prompt: Interrupted Save", 60000), run.stderrText().constData());
        QVERIFY2(run.stderrText().contains(path.toUtf8()), run.stderrText().constData());
        if (putBack) {
            QTRY_COMPARE_WITH_TIMEOUT(contentOf(path), old, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(ZOQ::recovery::leftCopies().empty(), 30000);
        } else {
            // Nothing is dropped without the user's word: the next start asks again.
            run.stop();
            ProgramRun again(ProgramRun::Build::WithTestHooks);
            again.setEnvironment(environment);
            again.start({});
            QVERIFY2(again.waitForStderr("test prompt: Interrupted Save", 60000), again.stderrText().constData());
            again.stop();
            QCOMPARE(contentOf(path), cut);
            const std::vector<ZOQ::recovery::LeftCopy> left = ZOQ::recovery::leftCopies();
            QCOMPARE(left.size(), std::size_t(1));
            QCOMPARE(contentOf(left.front().copy), old);
            ZOQ::recovery::dropCopy(left.front().copy);
            return;
        }
        QVERIFY(run.running());
        run.stop();
    }
};

int main(int argc, char** argv)
{
    // The writer, this test and the program share the program's recovery folder.
    QCoreApplication::setOrganizationName(QString::fromLatin1(ZOQ::organizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(ZOQ::applicationName));
    if (ZOQ::test::isChildWrite(argc, argv))
        return ZOQ::test::childWrite(argc, argv);
    QCoreApplication app(argc, argv);
    TestInterruptedSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interruptedsave.moc"
