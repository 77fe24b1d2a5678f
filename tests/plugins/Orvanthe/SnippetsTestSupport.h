#pragma once

// What the snippet tests share: answering the modal dialogs of the page and
// the plug-in as a user would, once they are up.

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace snippetstest {

// Runs answer on the modal dialog with the object name once it shows, from the
// event loop that the dialog's exec runs. The dialog is closed afterwards
// whatever answer did, so a failed check inside it cannot hang the test. The
// returned timer waits until then; deleting it stops waiting.
inline QTimer* answerModal(const QString& objectName, std::function<bool(QDialog&)> answer)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> guard(dialog);
        const bool accept = answer(*dialog);
        if (guard && guard->isVisible())
            accept ? guard->accept() : guard->reject();
    });
    poll->start();
    return poll;
}

// The fields of the snippet edit dialog.
struct EditAnswer {
    QDialog* dialog = nullptr;
    QLineEdit* prefix = nullptr;
    QLineEdit* scopes = nullptr;
    QLineEdit* description = nullptr;
    QPlainTextEdit* body = nullptr;
};

inline void answerEditDialog(std::function<void(EditAnswer&)> fill, bool accept = true)
{
    answerModal(QStringLiteral("snippetEditDialog"), [fill = std::move(fill), accept](QDialog& dialog) {
        EditAnswer fields{
            &dialog, dialog.findChild<QLineEdit*>("snippetPrefix"), dialog.findChild<QLineEdit*>("snippetScopes"),
            dialog.findChild<QLineEdit*>("snippetDescription"), dialog.findChild<QPlainTextEdit*>("snippetBody")};
        if (fields.prefix && fields.scopes && fields.description && fields.body)
            fill(fields);
        return accept;
    });
}

} // namespace snippetstest
