#pragma once

// Answers the modal dialogs and pop-up menus a test action opens, one step
// per dialog in the order they appear, while the action's own event loop runs.

#include <deque>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript()
    {
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, &ModalScript::tick);
    }

    void then(Step step)
    {
        steps.push_back(std::move(step));
        if (!poll.isActive())
            poll.start();
    }
    bool done() const { return steps.empty(); }
    int answered() const { return count; }

    // A folder or file dialog: choose `path` (and the name filter, when given) and accept.
    void choosePath(QString const& path, QString const& nameFilter = {})
    {
        then([path, nameFilter](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY2(dialog, "expected a file dialog");
            if (!nameFilter.isEmpty())
                dialog->selectNameFilter(nameFilter);
            // Typed as a user would: selectFile() leaves a focused name field alone.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            const QFileInfo info(path);
            if (info.isDir()) {
                dialog->setDirectory(path);
                name->clear();
            } else {
                dialog->setDirectory(info.absolutePath());
                name->setText(info.fileName());
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    void cancelDialog()
    {
        then([](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            QVERIFY2(dialog, "expected a dialog");
            dialog->reject();
        });
    }
    // A message box: record its texts, tick its check box when asked, press `button`.
    void answerBox(QMessageBox::StandardButton button, QString* text = nullptr, QString* informative = nullptr,
                   bool tick = false, bool* hadCheckBox = nullptr)
    {
        then([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY2(box, "expected a message box");
            if (text)
                *text = box->text();
            if (informative)
                *informative = box->informativeText();
            if (hadCheckBox)
                *hadCheckBox = box->checkBox() != nullptr;
            if (tick && box->checkBox())
                box->checkBox()->setChecked(true);
            box->button(button)->click();
        });
    }
    // A pop-up menu: trigger the entry with this text, or close it after
    // listing its entries when the text is empty.
    void pickMenuEntry(QString const& entry, QStringList* entries = nullptr)
    {
        then([=](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            QVERIFY2(menu, "expected a menu");
            QStringList texts;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() == entry)
                    chosen = action;
            }
            if (entries)
                *entries = texts;
            menu->close();
            if (chosen)
                chosen->trigger();
        });
    }

private:
    void tick()
    {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (!shown || shown == last || steps.empty())
            return;
        last = shown;
        Step step = std::move(steps.front());
        steps.pop_front();
        ++count;
        // Run from a timer of its own: a step that opens the next dialog
        // blocks in it, and the poll must keep firing meanwhile.
        QTimer::singleShot(0, this, [step = std::move(step), target = QPointer<QWidget>(shown)] {
            if (target)
                step(target);
        });
    }

    std::deque<Step> steps;
    QPointer<QWidget> last;
    QTimer poll;
    int count = 0;
};
