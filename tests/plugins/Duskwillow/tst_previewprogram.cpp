// The real program with the Markdown preview and the statistics plug-ins in
// its plug-in folder (ZOQ_PLUGIN_DIR): both start, a Markdown file opens its
// preview by itself, and a file remembered as hidden keeps it hidden after a
// restart. The dock states are read back from the layout the program stores
// when its window closes.
#include <QtTest>

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/ProgramRun.h"

namespace {

const char* const kDocks[] = {"markdownpreview.panel", "documentstats.panel"};

// Which of the plug-in docks the stored layout shows.
QMap<QString, bool> storedDocks(const QByteArray& state)
{
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("editor")));
    for (const char* id : kDocks) {
        auto* dock = new QDockWidget(QLatin1String(id), &window);
        dock->setObjectName(QLatin1String(id));
        dock->setWidget(new QLabel(QLatin1String(id)));
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    QMap<QString, bool> shown;
    if (!window.restoreState(state, 0))
        return shown;
    for (const char* id : kDocks)
        shown.insert(QLatin1String(id), !window.findChild<QDockWidget*>(QLatin1String(id))->isHidden());
    return shown;
}

} // namespace

class TestPreviewProgram : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString ini() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvane/Tarnwick.ini";
    }

    // One run that opens the file and closes its window normally soon after.
    QByteArray runWith(const QString& file)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZOQ_PLUGIN_DIR", dir.filePath("plugins"));
        environment.insert("ZOQ_LOG_NO_FILE", "1");
        environment.insert("ZOQ_TEST_CLOSE_AFTER_MS", "1500");
        environment.insert("ZOQ_TEST_ANSWER_PROMPTS", "reject");
        ProgramRun run(ProgramRun::Build::WithTestHooks);
        run.setEnvironment(environment);
        run.start({file});
        if (!run.waitForExit(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            qWarning("the program did not end normally:\n%s", run.stderrText().constData());
        return run.stderrText();
    }

    QByteArray storedState() const
    {
        return QSettings(ini(), QSettings::IniFormat).value("window/state").toByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(ProgramRun::program(ProgramRun::Build::WithTestHooks)));
        QDir().mkpath(dir.filePath("plugins"));
        for (const char* library : {ZOQ_DUSKWILLOW_PLUGIN, ZOQ_RATHVELLE_PLUGIN})
            QVERIFY(QFile::copy(QString::fromUtf8(library),
                                dir.filePath("plugins/") + QFileInfo(QString::fromUtf8(library)).fileName()));
        QFile notes(dir.filePath("notes.md"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("---\ntitle: Notes\n---\n\n# Notes\n\n| Name | Count |\n|------|------:|\n| alpha | 1 |\n\n"
                    "- [x] done\n- [ ] open\n\n<script>alert(1)</script>\n\n[x](javascript:alert(1))\n");
        QSettings settings(ini(), QSettings::IniFormat);
        settings.setValue("app/singleInstance/enabled", false);
    }

    void bothPluginsStartAndTheFileDecidesThePreview()
    {
        const QByteArray first = runWith(dir.filePath("notes.md"));
        QVERIFY2(first.contains("Markdown Preview plugin initialised."), first.constData());
        QVERIFY2(first.contains("Document Statistics plugin initialised."), first.constData());
        QMap<QString, bool> docks = storedDocks(storedState());
        QCOMPARE(docks.value("markdownpreview.panel", false), true);
        QCOMPARE(docks.value("documentstats.panel", true), false);

        // The file remembered as hidden keeps its preview hidden, whatever the stored layout says.
        const QString path = QFileInfo(dir.filePath("notes.md")).absoluteFilePath();
        {
            QSettings settings(ini(), QSettings::IniFormat);
            settings.setValue("plugins/org.zoq.markdownpreview/previewByPath", "0" + path + "\n");
        }
        const QByteArray second = runWith(path);
        QVERIFY2(second.contains("Markdown Preview plugin initialised."), second.constData());
        docks = storedDocks(storedState());
        QCOMPARE(docks.value("markdownpreview.panel", true), false);
        QCOMPARE(
            QSettings(ini(), QSettings::IniFormat).value("plugins/org.zoq.markdownpreview/previewByPath").toString(),
            "0" + path + "\n");
    }
};

QTEST_MAIN(TestPreviewProgram)
#include "tst_previewprogram.moc"
