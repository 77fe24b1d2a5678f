/*
 * Drives the Qt prompt provider's real dialogs and checks what it answers, then checks how the
 * plug-in prompt service and the main window hand requests to a provider. Each ask call blocks in
 * its dialog's own event loop, so a test first arms whenModal, whose timer fires inside that loop,
 * finds the modal dialog and clicks, selects, types or ticks on it. The plug-in service and window
 * cases use uitest::ScriptedProvider instead, which records each request and its parent and
 * returns preset answers. The last cases check the clipboard wrapper and that the window keeps one
 * prompt provider and one clipboard until they are replaced.
 */
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/UiServiceTestSupport.h"
#include "mainwindow/MainWindow.h"
#include "prompts/PluginPromptService.h"
#include "services/QtClipboard.h"
#include "prompts/QtPromptProvider.h"

using namespace ZOQ;
using prompt::Button;

namespace {

// Waits for the next modal dialog of type W and acts on it; a dialog that never
// comes, or that the action leaves open, is closed so no test waits forever.
template <typename W>
void whenModal(std::function<void(W*)> act)
{
    // The timer has no parent and is deleted with deleteLater once it has found its dialog or
    // given up.
    auto* timer = new QTimer;
    // The lambda is copied into the connection and is not mutable, so the try count lives behind a
    // shared pointer that every copy shares.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // For W = QDialog this also matches a QMessageBox or QInputDialog, since qobject_cast
        // accepts subclasses.
        if (W* dialog = qobject_cast<W*>(modal)) {
            timer->stop();
            timer->deleteLater();
            // The action runs while the dialog's exec loop is still on the stack, so clicking or
            // accepting here lets the provider's call return.
            act(dialog);
            // If the action returned without closing it, the dialog is rejected half a second
            // later; with the dialog as context the single shot is dropped if the dialog is
            // destroyed first.
            if (dialog->isVisible())
                QTimer::singleShot(500, dialog, [dialog] { dialog->reject(); });
            return;
        }
        // After 500 polls at 10 ms, about five seconds, the timer gives up and rejects whatever
        // modal dialog is up, of any type, so the blocked call still returns.
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    timer->start(10);
}

QPushButton* buttonWithText(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        // Qt may add '&' accelerator markers to button texts, so they are stripped before
        // comparing, and "&Apply" matches "Apply". No match gives null, and so does a matching
        // button that is not a QPushButton.
        if (button->text().remove(QLatin1Char('&')) == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Every request is a warning with id "test"; a ButtonSpec pairs a button with an optional label,
// and an empty label leaves the button's usual text.
prompt::Request request(std::vector<prompt::ButtonSpec> buttons, Button defaultButton)
{
    prompt::Request r;
    r.id = "test";
    r.kind = prompt::Kind::Warning;
    r.title = QStringLiteral("Title");
    r.text = QStringLiteral("Text");
    r.buttons = std::move(buttons);
    r.defaultButton = defaultButton;
    return r;
}

} // namespace

class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    // Save, Discard and Cancel appear as the box's standard buttons with Cancel as default; the
    // checks run inside the action because the box exists only while ask runs.
    void askShowsStandardButtonsAndAnswersTheClickedOne()
    {
        prompt::QtPromptProvider provider;
        bool checked = false;
        whenModal<QMessageBox>([&checked](QMessageBox* box) {
            checked = box->buttons().size() == 3 && box->defaultButton() == box->button(QMessageBox::Cancel)
                      && box->windowTitle() == QStringLiteral("Title") && box->icon() == QMessageBox::Warning;
            box->button(QMessageBox::Discard)->click();
        });
        const Button answer = provider.ask(
            nullptr, request({{Button::Save, {}}, {Button::Discard, {}}, {Button::Cancel, {}}}, Button::Cancel));
        QVERIFY(checked);
        QCOMPARE(answer, Button::Discard);
    }

    // An Ok relabelled "Apply" keeps Ok's accept role and answers Ok. If no button reads "Apply",
    // the action returns early, the box is rejected later and both comparisons fail.
    void aLabelledStandardButtonStillAnswersItsValue()
    {
        prompt::QtPromptProvider provider;
        QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
        whenModal<QMessageBox>([&role](QMessageBox* box) {
            QPushButton* apply = buttonWithText(box, QStringLiteral("Apply"));
            if (!apply)
                return;
            role = box->buttonRole(apply);
            apply->click();
        });
        QCOMPARE(provider.ask(nullptr, request({{Button::Ok, QStringLiteral("Apply")}}, Button::Ok)), Button::Ok);
        QCOMPARE(role, QMessageBox::AcceptRole);
    }

    // Custom1, Custom2 and Custom3 take the accept, destructive and action roles in that order.
    // Yes is named as default but is not among the buttons, so the box has no default button.
    void customButtonsTakeTheirRoles()
    {
        prompt::QtPromptProvider provider;
        std::vector<QMessageBox::ButtonRole> roles;
        QPushButton* defaulted = nullptr;
        whenModal<QMessageBox>([&](QMessageBox* box) {
            for (const QString& text :
                 {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Later")})
                roles.push_back(box->buttonRole(buttonWithText(box, text)));
            defaulted = box->defaultButton();
            buttonWithText(box, QStringLiteral("Three"))->click();
        });
        const Button answer = provider.ask(nullptr, request({{Button::Custom1, QStringLiteral("One")},
                                                             {Button::Custom2, QStringLiteral("Two")},
                                                             {Button::Custom3, QStringLiteral("Three")},
                                                             {Button::Cancel, QStringLiteral("Later")}},
                                                            Button::Yes));
        QCOMPARE(answer, Button::Custom3);
        // A relabelled Cancel still rejects: Esc and the window's close button answer it.
        QCOMPARE(roles, (std::vector<QMessageBox::ButtonRole>{QMessageBox::AcceptRole, QMessageBox::DestructiveRole,
                                                              QMessageBox::ActionRole, QMessageBox::RejectRole}));
        QVERIFY(defaulted == nullptr);
    }

    // done(0) closes the box with no clicked button, which the provider reports as None even
    // though a custom button was offered.
    void aBoxClosedWithoutAClickAnswersNone()
    {
        prompt::QtPromptProvider provider;
        whenModal<QMessageBox>([](QMessageBox* box) { box->done(0); });
        QCOMPARE(provider.ask(nullptr, request({{Button::Custom1, QStringLiteral("Go")}}, Button::Custom1)),
                 Button::None);
    }

    // start is the row the dialog opens on and choose the row the action selects; the last row has
    // two equal texts, so the answer must come from the row itself, where looking the text up
    // would give 0.
    void askItemAnswersTheChosenRow_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("choose");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("index");
        QTest::newRow("starts on b, chooses c") << QStringList{"a", "b", "c"} << 1 << 2 << true << 2;
        QTest::newRow("cancelled") << QStringList{"a", "b", "c"} << 1 << 2 << false << -1;
        QTest::newRow("the second of two equal items") << QStringList{"same", "other", "same"} << 0 << 2 << true << 2;
    }

    void askItemAnswersTheChosenRow()
    {
        QFETCH(QStringList, items);
        QFETCH(int, start);
        QFETCH(int, choose);
        QFETCH(bool, accept);
        QFETCH(int, index);
        prompt::QtPromptProvider provider;
        int startedOn = -1;
        whenModal<QInputDialog>([&](QInputDialog* dialog) {
            // The item dialog is reached through its QComboBox child; if none is found, startedOn
            // stays -1 and the row is not changed.
            auto* combo = dialog->findChild<QComboBox*>();
            startedOn = combo ? combo->currentIndex() : -1;
            if (combo)
                combo->setCurrentIndex(choose);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        const prompt::ItemResult result = provider.askItem(nullptr,
                                                           prompt::ItemRequest{"pick", "Pick", "Item", items, start});
        QCOMPARE(startedOn, start);
        QCOMPARE(result.accepted, accept);
        QCOMPARE(result.index, index);
    }

    // askText gives the edited text on accept and accepted false on reject; a rejected open-file
    // dialog gives an empty list.
    void askTextAndOpenPaths()
    {
        prompt::QtPromptProvider provider;
        whenModal<QInputDialog>([](QInputDialog* dialog) {
            dialog->setTextValue(QStringLiteral("typed"));
            dialog->accept();
        });
        const prompt::TextResult text = provider.askText(nullptr,
                                                         prompt::TextRequest{"t", "Caption", "Label", "start"});
        QVERIFY(text.accepted);
        QCOMPARE(text.text, QStringLiteral("typed"));
        whenModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
        QVERIFY(!provider.askText(nullptr, prompt::TextRequest{"t", "Caption", "Label", "start"}).accepted);

        whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QVERIFY(
            provider.askOpenPaths(nullptr, prompt::OpenRequest{"o", "Open", QDir::tempPath(), {}, false}).isEmpty());
    }

    // The review dialog shows one checkable group box per change, with a body label taken from the
    // light or dark list by palette. The third change has no entry in either list, so its label is
    // empty; thirdBody starts as "unset" so a skipped action shows. Unticking the second group
    // gives {true, false, true}.
    void reviewChangesAnswersTheTickedChanges()
    {
        prompt::QtPromptProvider provider;
        prompt::ReviewRequest review{"ai.reviewProposal",
                                     "Review",
                                     "Apply",
                                     "Discard",
                                     {"Change 1", "Change 2", "Change 3"},
                                     {"light 1", "light 2"},
                                     {"dark 1", "dark 2"}};
        QString thirdBody = QStringLiteral("unset");
        QString firstBody;
        whenModal<QDialog>([&](QDialog* dialog) {
            const QList<QGroupBox*> groups = dialog->findChildren<QGroupBox*>();
            if (groups.size() != 3)
                return;
            firstBody = groups[0]->findChild<QLabel*>()->text();
            thirdBody = groups[2]->findChild<QLabel*>()->text();
            groups[1]->setChecked(false);
            dialog->accept();
        });
        const prompt::ReviewResult accepted = provider.reviewChanges(nullptr, review);
        QVERIFY(accepted.accepted);
        QCOMPARE(accepted.selected, (std::vector<bool>{true, false, true}));
        QCOMPARE(thirdBody, QString());
        // The palette counts as dark when its window colour's lightness, on a 0 to 255 scale, is
        // below 128.
        const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
        QCOMPARE(firstBody, dark ? QStringLiteral("dark 1") : QStringLiteral("light 1"));

        whenModal<QDialog>([](QDialog* dialog) { dialog->reject(); });
        const prompt::ReviewResult rejected = provider.reviewChanges(nullptr, review);
        QVERIFY(!rejected.accepted);
        // A rejected review returns no selection at all, not a list of false values.
        QVERIFY(rejected.selected.empty());
    }

    // The service reaches its provider through the function it was given and passes its parent
    // widget along. A yes/no question becomes a Question with two buttons whose default follows
    // the request's flag, No for false and Yes for true; a Yes answer gives true, and with no
    // scripted answer the result is false.
    void pluginQuestionsGoThroughTheProvider()
    {
        uitest::ScriptedProvider provider;
        QWidget parent;
        PluginPromptService service(&parent, [&provider] { return &provider; });
        provider.answer = [](const prompt::Request&) { return Button::Yes; };
        QVERIFY(service.askYesNo(plugin::QuestionRequest{"q", "Caption", "Sure?", false}));
        const prompt::Request& question = provider.asked.back();
        QCOMPARE(question.kind, prompt::Kind::Question);
        QCOMPARE(question.defaultButton, Button::No);
        QCOMPARE(question.buttons.size(), std::size_t(2));
        QCOMPARE(provider.parents.back(), &parent);
        provider.answer = {};
        QVERIFY(!service.askYesNo(plugin::QuestionRequest{"q", "Caption", "Sure?", true}));
        QCOMPARE(provider.asked.back().defaultButton, Button::Yes);

        // Warnings and information messages become requests of their kind with a single Ok button,
        // keeping the caller's id and title.
        service.showWarning(plugin::MessageRequest{"w", "Careful", "Something"});
        const prompt::Request& warning = provider.asked.back();
        QCOMPARE(warning.id, std::string("w"));
        QCOMPARE(warning.kind, prompt::Kind::Warning);
        QCOMPARE(warning.title, QStringLiteral("Careful"));
        QCOMPARE(warning.buttons.size(), std::size_t(1));
        QCOMPARE(warning.buttons[0].button, Button::Ok);
        service.showInformation(plugin::MessageRequest{"i", "Note", "Something"});
        QCOMPARE(provider.asked.back().kind, prompt::Kind::Information);

        // askOpenPath asks for a single path and returns the first one answered; askOpenPaths
        // allows several and returns them all. The non-ASCII path checks that the conversion to
        // std::string keeps the character.
        provider.openPaths = {QStringLiteral("/a/ü"), QStringLiteral("/b")};
        QCOMPARE(service.askOpenPath(plugin::OpenFileRequest{"o", "Open", "/start", "*.txt"}), std::string("/a/ü"));
        QVERIFY(!provider.openRequests.back().allowMultiple);
        QCOMPARE(service.askOpenPaths(plugin::OpenFileRequest{"o", "Open", "/start", "*.txt"}).size(), std::size_t(2));
        QVERIFY(provider.openRequests.back().allowMultiple);
        QCOMPARE(provider.openRequests.back().directory, QStringLiteral("/start"));
        provider.directory = QStringLiteral("/dir");
        // askDirectory returns whatever directory the provider answers.
        QCOMPARE(service.askDirectory(plugin::DirectoryRequest{"d", "Folder", "/x", "ignored"}), std::string("/dir"));
        provider.savePath = QStringLiteral("/saved");
        QCOMPARE(service.askSavePath(plugin::SaveFileRequest{"s", "Save", "/x", "*.md"}), std::string("/saved"));
        QCOMPARE(provider.saveRequests.back().id, std::string("s"));
        // The save request keeps its id, while defaultSuffix stays empty although the filter names
        // *.md.
        QVERIFY(provider.saveRequests.back().defaultSuffix.isEmpty());
        // askText returns the text inside an optional when accepted and an empty optional
        // otherwise.
        provider.textResult = {true, QStringLiteral("answer")};
        QCOMPARE(service.askText(plugin::TextInputRequest{"t", "C", "L", "i"}).value_or(""), std::string("answer"));
        provider.textResult = {false, QString()};
        QVERIFY(!service.askText(plugin::TextInputRequest{"t", "C", "L", "i"}));
    }

    // An accepted answer whose index lies in 0..1 of the two-item list passes; 2 and -3 are
    // refused like a cancel, giving accepted false and index -1.
    void pluginItemAnswersOutsideTheListAreRefused_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("in range") << true << 1 << 1;
        QTest::newRow("past the end") << true << 2 << -1;
        QTest::newRow("negative") << true << -3 << -1;
        QTest::newRow("not accepted") << false << 0 << -1;
    }

    void pluginItemAnswersOutsideTheListAreRefused()
    {
        QFETCH(bool, accepted);
        QFETCH(int, index);
        QFETCH(int, expected);
        uitest::ScriptedProvider provider;
        PluginPromptService service(nullptr, [&provider] { return &provider; });
        provider.itemResult = {accepted, index};
        const plugin::ItemPickResult result = service.askItem(plugin::ItemPickRequest{"i", "C", "L", {"a", "b"}, 1});
        QCOMPARE(result.accepted, expected >= 0);
        QCOMPARE(result.index, expected);
        // The request's current index reaches the provider unchanged.
        QCOMPARE(provider.itemRequests.back().currentIndex, 1);
    }

    // A provider function that returns null, or no function at all, makes each call give its empty
    // or negative answer, and showWarning returns without showing anything.
    void withoutAProviderNothingIsShown()
    {
        PluginPromptService service(nullptr, [] { return nullptr; });
        QVERIFY(!service.askText(plugin::TextInputRequest{"t", "C", "L", "i"}));
        const plugin::ItemPickResult item = service.askItem(plugin::ItemPickRequest{"i", "C", "L", {"a"}, 0});
        QVERIFY(!item.accepted);
        QCOMPARE(item.index, -1);
        QVERIFY(!service.askYesNo(plugin::QuestionRequest{"q", "C", "T", true}));
        QVERIFY(service.askOpenPaths(plugin::OpenFileRequest{}).empty());
        service.showWarning(plugin::MessageRequest{"w", "C", "T"});
        PluginPromptService empty(nullptr, {});
        QVERIFY(empty.askDirectory(plugin::DirectoryRequest{}).empty());
    }

    void clipboardTextAndHtml()
    {
        QtClipboard clipboard;
        clipboard.setText(QStringLiteral("plain words"));
        QCOMPARE(clipboard.text(), QStringLiteral("plain words"));
        // After plain text alone, there is no HTML to read.
        QVERIFY(clipboard.html().isEmpty());
        // QClipboard::setMimeData takes ownership of data, so it is not deleted here.
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b>bold</b>"));
        data->setText(QStringLiteral("bold"));
        QGuiApplication::clipboard()->setMimeData(data);
        // Checked with contains, so markup the platform adds around the fragment still passes.
        QVERIFY(clipboard.html().contains(QStringLiteral("<b>bold</b>")));
    }

    void theWindowsPromptsAndClipboard()
    {
        QTemporaryDir noPlugins;
        // The plug-in directory variable points at an empty temporary directory before the window
        // is built.
        qputenv("ZOQ_PLUGIN_DIR", noPlugins.path().toUtf8());
        MainWindow window;
        // prompts() returns a provider at once and the same one on the next call.
        prompt::IProvider* first = window.prompts();
        QVERIFY(first);
        QCOMPARE(window.prompts(), first);
        auto scripted = std::make_shared<uitest::ScriptedProvider>();
        // The window holds the scripted provider through shared ownership and uses it for its own
        // messages from then on.
        window.setPromptProvider(scripted);
        QCOMPARE(window.prompts(), scripted.get());
        window.showWarning("compareOpenFailed", QStringLiteral("Compare"), QStringLiteral("Could not open"));
        QCOMPARE(scripted->asked.size(), std::size_t(1));
        const prompt::Request& shown = scripted->asked.back();
        QCOMPARE(shown.id, std::string("compareOpenFailed"));
        QCOMPARE(shown.kind, prompt::Kind::Warning);
        // showWarning offers Ok as default and passes the window itself as the parent.
        QCOMPARE(shown.defaultButton, Button::Ok);
        QCOMPARE(scripted->parents.back(), &window);
        window.showInformation("note", QStringLiteral("Note"), QStringLiteral("Done"));
        QCOMPARE(scripted->asked.back().kind, prompt::Kind::Information);

        IClipboard* clipboard = window.clipboard();
        QVERIFY(clipboard);
        QCOMPARE(window.clipboard(), clipboard);
        // setClipboard swaps the window's clipboard for one the caller also holds.
        auto own = std::make_shared<QtClipboard>();
        window.setClipboard(own);
        QCOMPARE(window.clipboard(), static_cast<IClipboard*>(own.get()));
    }
};

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
