// Entry point of the Tarnwick program.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>

#include "ScintillaEditBase.h"
#include "Scintilla.h"

namespace {

void showFile(QTabWidget& tabs, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(&tabs, QObject::tr("Open failed"),
                             QObject::tr("Could not open '%1': %2").arg(path, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    auto* view = new ScintillaEditBase(&tabs);
    view->send(SCI_SETCODEPAGE, SC_CP_UTF8);
    view->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(bytes.constData()));
    view->send(SCI_EMPTYUNDOBUFFER);
    view->send(SCI_SETSAVEPOINT);
    tabs.addTab(view, QFileInfo(path).fileName());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.1"));

    QTabWidget tabs;
    tabs.setWindowTitle(QStringLiteral("Tarnwick"));
    tabs.setDocumentMode(true);
    const QStringList args = QApplication::arguments().mid(1);
    for (const QString& path : args)
        showFile(tabs, path);
    if (tabs.count() == 0) {
        auto* view = new ScintillaEditBase(&tabs);
        view->send(SCI_SETCODEPAGE, SC_CP_UTF8);
        tabs.addTab(view, QObject::tr("Untitled"));
    }
    tabs.resize(900, 640);
    tabs.show();
    return app.exec();
}
