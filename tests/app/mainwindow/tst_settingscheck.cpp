// The window's start-up check of a settings file Qt cannot parse: the file is
// kept aside, the error is logged and the user is warned once.
#include <QtTest>

#include <QDir>
#include <QFileInfo>

#include "app/MainWindowFixture.h"
#include "mainwindow/MainWindowImpl.h"

using namespace ZOQ;

namespace {

// An unterminated section header: Qt's INI reader gives up on the file.
const QByteArray kCorrupt("[app\nkept=precious value\n[view]\nlineNumbers=true\n");

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList asideCopies(const QString& settingsFile)
{
    const QFileInfo info(settingsFile);
    return info.dir().entryList({info.fileName() + ".unreadable-*"}, QDir::Files, QDir::Name);
}

struct Warning {
    QString id;
    QString text;
};

void collectWarnings(MainWindow& window, std::vector<Warning>& warnings)
{
    window.setMessageSink([&warnings](const char* id, const QString&, const QString& text) {
        warnings.push_back({QString::fromLatin1(id), text});
    });
}

} // namespace

class TestSettingsCheck : public QObject {
    Q_OBJECT

    QString settingsFile;

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        settingsFile = QSettings().fileName();
        QVERIFY(!settingsFile.isEmpty());
        QDir().mkpath(QFileInfo(settingsFile).path());
    }

    void init()
    {
        for (const QString& name : asideCopies(settingsFile))
            QFile::remove(QFileInfo(settingsFile).dir().filePath(name));
    }

    // Qt keeps a parsed settings file per process and reports a parse failure
    // only to the first reader: the last row is the program's own start, where
    // a settings object reads the file before the window does.
    void unreadableFileIsKeptAsideAndReported_data()
    {
        QTest::addColumn<bool>("readBefore");
        QTest::addColumn<bool>("openMeanwhile");
        QTest::addColumn<bool>("corruptReadBefore");
        QTest::newRow("not read before") << false << false << false;
        QTest::newRow("store read before") << true << false << false;
        QTest::newRow("store open meanwhile") << true << true << false;
        QTest::newRow("unreadable file read before") << false << false << true;
    }
    void unreadableFileIsKeptAsideAndReported()
    {
        QFETCH(bool, readBefore);
        QFETCH(bool, openMeanwhile);
        QFETCH(bool, corruptReadBefore);
        std::unique_ptr<QSettings> earlier;
        if (readBefore) {
            earlier = std::make_unique<QSettings>();
            earlier->setValue("app/earlier", 1);
            earlier->sync();
            QCOMPARE(earlier->status(), QSettings::NoError);
            if (!openMeanwhile)
                earlier.reset();
        }
        writeTextFile(settingsFile, kCorrupt);
        QCOMPARE(contentsOf(settingsFile), kCorrupt);
        if (corruptReadBefore) {
            // As the program does before its window: Qt tells only this first reader.
            QSettings first;
            (void)first.value("app/rendering/mode");
            QCOMPARE(first.status(), QSettings::FormatError);
        }

        std::vector<Warning> warnings;
        {
            MainWindow window;
            collectWarnings(window, warnings);
            QTRY_COMPARE(warnings.size(), std::size_t(1));
            QCoreApplication::processEvents();
        }
        QCOMPARE(warnings.size(), std::size_t(1));
        QCOMPARE(warnings.front().id, QStringLiteral("settingsUnreadable"));
        QVERIFY2(warnings.front().text.contains(QDir::toNativeSeparators(settingsFile)),
                 qPrintable(warnings.front().text));

        const QStringList copies = asideCopies(settingsFile);
        QCOMPARE(copies.size(), 1);
        QVERIFY(warnings.front().text.contains(copies.front()));
        QCOMPARE(contentsOf(QFileInfo(settingsFile).dir().filePath(copies.front())), kCorrupt);
        QFile::remove(settingsFile);
    }

    void readableFileWarnsNothing()
    {
        {
            QSettings settings;
            settings.setValue("app/fine", true);
        }
        std::vector<Warning> warnings;
        {
            MainWindow window;
            collectWarnings(window, warnings);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY(warnings.empty());
        QVERIFY(asideCopies(settingsFile).isEmpty());
    }
};

QTEST_MAIN(TestSettingsCheck)
#include "tst_settingscheck.moc"
