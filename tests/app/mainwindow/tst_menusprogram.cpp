/*
 * Launches the real program as a separate process with settings written beforehand, lets it close
 * itself, then reads the same INI file back to check what it recorded. Before the run it stores
 * two shortcut overrides: one for a built-in command, and one for a plug-in command that is not
 * installed. After the run it checks three things: the stored known-command list holds all 39
 * listed menu commands, it also holds five plug-in commands, and both overrides still carry their
 * values.
 */
#include <QtTest>

#include <QSettings>
#include <QStandardPaths>

#include "app/ProgramRun.h"

// The real program: its menu bar binds every built-in command through the
// shortcut registry, and the user's shortcuts survive a run.
class TestMenusProgram : public QObject {
    Q_OBJECT
private slots:
    void programBindsEveryMenuCommandAndKeepsOverrides()
    {
        // The test and the launched program must read and write this one file; the test opens it
        // directly by path in INI format.
        const QString ini = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + "/Quorvane/Tarnwick.ini";
        {
            // The inner scope destroys this QSettings before the program starts, which writes the
            // values to disk so the child process can see them.
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue("app/singleInstance/enabled", false);
            // Both overrides must come back unchanged after the run. The second one's slash is
            // written as %2F because QSettings treats "/" in a key as a group separator; the final
            // check reads the same encoded key.
            settings.setValue("shortcuts/overrides/core.file.saveAll", "Ctrl+Alt+Shift+F9");
            // A plug-in command that is not installed, with a "/" in its id.
            settings.setValue("shortcuts/overrides/tools%2Fformat.run", "Ctrl+Alt+J");
        }
        ProgramRun run(ProgramRun::Build::WithTestHooks);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // By their names, these variables have the test-hook build close the program after 1500 ms
        // and turn down any prompt, so the run ends with no one at the keyboard.
        environment.insert("ZOQ_TEST_CLOSE_AFTER_MS", "1500");
        environment.insert("ZOQ_TEST_ANSWER_PROMPTS", "reject");
        run.setEnvironment(environment);
        // No command-line arguments are passed.
        run.start({});
        // Up to 60000 ms is allowed for the exit; on timeout the program's stderr becomes the
        // failure message.
        QVERIFY2(run.waitForExit(60000), run.stderrText().constData());
        // A crash would report CrashExit instead of NormalExit.
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);

        // Opened only after the program has exited, so it reads what the program wrote during its
        // run.
        QSettings settings(ini, QSettings::IniFormat);
        const QStringList known = settings.value("shortcuts/knownCommands").toStringList();
        const QStringList menuCommands{"core.file.new",
                                       "core.file.open",
                                       "core.file.save",
                                       "core.file.saveAs",
                                       "core.file.saveAll",
                                       "core.file.close",
                                       "core.file.closeAll",
                                       "core.file.print",
                                       "core.file.printPreview",
                                       "core.file.pageSetup",
                                       "core.file.exit",
                                       "core.edit.undo",
                                       "core.edit.redo",
                                       "core.edit.cut",
                                       "core.edit.copy",
                                       "core.edit.paste",
                                       "core.edit.pasteAsMarkdown",
                                       "core.edit.cutLine",
                                       "core.edit.selectAll",
                                       "core.edit.multicaret.addNextOccurrence",
                                       "core.edit.multicaret.selectAllOccurrences",
                                       "core.edit.multicaret.addCaretAbove",
                                       "core.edit.multicaret.addCaretBelow",
                                       "core.edit.preferences",
                                       "core.view.commandPalette",
                                       "core.view.goToFile",
                                       "core.view.goToSymbol",
                                       "core.view.goToWorkspaceSymbol",
                                       "core.view.splitRight",
                                       "core.view.splitDocument",
                                       "core.view.zoomIn",
                                       "core.view.zoomOut",
                                       "core.view.zoomReset",
                                       "core.view.toggleFold",
                                       "core.view.foldAll",
                                       "core.view.unfoldAll",
                                       "core.view.nextOccurrence",
                                       "core.view.previousOccurrence",
                                       "core.view.zenMode"};
        // Pins the list length, so that dropping or adding an id by mistake fails here instead of
        // silently narrowing the check.
        QCOMPARE(menuCommands.size(), 39);
        // Each missing id is named in its failure message.
        for (const QString& id : menuCommands)
            QVERIFY2(known.contains(id), qPrintable(id));
        // The shipped plug-ins load from where the program finds them: the
        // Search menu's find, replace and mark commands are there.
        for (const char* id : {"findreplace.find", "findreplace.replace", "findreplace.findNext",
                               "mark.markAllSelection", "mark.clearAll"})
            QVERIFY2(known.contains(QLatin1String(id)), id);
        // The built-in override must not be replaced by the command's default binding when the
        // program rewrites its settings.
        QCOMPARE(settings.value("shortcuts/overrides/core.file.saveAll").toString(),
                 QStringLiteral("Ctrl+Alt+Shift+F9"));
        // The override for a command no loaded plug-in provides must also survive the run
        // untouched.
        QCOMPARE(settings.value("shortcuts/overrides/tools%2Fformat.run").toString(), QStringLiteral("Ctrl+Alt+J"));
    }
};

// The test process itself needs no GUI; the window lives in the launched program.
QTEST_GUILESS_MAIN(TestMenusProgram)
#include "tst_menusprogram.moc"
