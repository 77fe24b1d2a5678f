/*
 * Tests completion: the keyword and buffer-word providers matched against prefixes, and the
 * controller that merges their lists with plugin items and hands them to a view. A RecordingView
 * plays the editor and keeps the last rows, kinds and prefix length it was shown, plus how often a
 * list was closed. A Recorder wires a controller to that view with a keyword lookup that knows
 * only the language "lang", and reads buffer texts and plugin items from fields the test sets
 * between calls. The last test loads and saves options through QSettings and checks the settings
 * page's widgets against them.
 */
#include <QtTest>

#include <QCheckBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include "StubEditorView.h"
#include "TurkishLocale.h"
#include "editor/CompletionController.h"
#include "editor/CompletionSettingsPage.h"

using namespace ZOQ;
using namespace ZOQ::completion;

namespace {
// A real view that records the list the controller hands to it.
struct RecordingView : test::StubEditorView {
    std::string body;
    std::int64_t caret = 0;
    std::string text() const override { return body; }
    std::string_view textInPlace() const override { return body; }
    std::int64_t length() const override { return std::int64_t(body.size()); }
    EditorPosition caretPosition() const override { return {0, caret, caret}; }
    void setText(std::string_view t) override { body = t; }
    // Only showCompletions fills these, replacing both on each call, so they always hold the last
    // list shown.
    std::vector<std::string> rows;
    std::vector<std::int32_t> kinds;
    // Stays -1 until a list is first shown, which lets a test tell that nothing was shown at all.
    std::int64_t prefixLength = -1;
    int cancels = 0;
    std::string language;
    void showCompletions(const std::vector<CompletionDisplayItem>& items, std::int64_t prefix) override
    {
        rows.clear();
        kinds.clear();
        for (const auto& i : items) {
            rows.push_back(i.text);
            kinds.push_back(i.kind);
        }
        prefixLength = prefix;
    }
    // Counted so a test can see when narrowing leaves no match and the open list closes.
    void cancelCompletion() override { ++cancels; }
    std::string colorizerId() const override { return language; }
};

struct Recorder {
    RecordingView view;
    std::vector<std::string> bufferTexts;
    std::vector<plugin::CompletionItem> pluginItems;
    // Keywords exist only for "lang": the first string splits at spaces and the second at a comma,
    // giving for, foreach, while, If and return.
    CompletionController controller{[](std::string_view id) -> std::optional<std::vector<std::string>> {
                                        if (id != "lang")
                                            return std::nullopt;
                                        return std::vector<std::string>{"for foreach while", "If,return"};
                                    },
                                    [this] { return bufferTexts; },
                                    [this](const plugin::CompletionRequest&) { return pluginItems; }, nullptr};

    // Types into document 5 one character at a time: each character lands at the end and the caret
    // follows it before the controller is told.
    void type(const char* text)
    {
        for (const char* p = text; *p; ++p) {
            view.body += *p;
            view.caret = view.length();
            controller.onCharTyped(view, 5, *p);
        }
    }
};

std::vector<std::string> texts(const std::vector<plugin::CompletionItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.text);
    return out;
}
} // namespace

class CompletionTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a prefix and the keyword and buffer words expected, in the order returned,
    // which is byte order, so "If" sorts before "for".
    void providers_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("fo") << "fo" << QStringList{"for", "foreach"} << QStringList{"foo", "fooBar"};
        // A word equal to the prefix is left out, so "for" offers only "foreach", and no buffer
        // word starts with "for".
        QTest::newRow("for") << "for" << QStringList{"foreach"} << QStringList{};
        QTest::newRow("upper FO") << "FO" << QStringList{"for", "foreach"} << QStringList{"foo", "fooBar"};
        // An empty prefix lists every keyword but no buffer word.
        QTest::newRow("empty") << "" << QStringList{"If", "for", "foreach", "return", "while"} << QStringList{};
        // Digits after the first character belong to both the word and the prefix.
        QTest::newRow("digits in prefix") << "x1" << QStringList{} << QStringList{"x1y"};
        QTest::newRow("digit-led word") << "nd" << QStringList{} << QStringList{};
    }
    void providers()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, keywords);
        QFETCH(QStringList, words);
        KeywordProvider kp([](std::string_view id) -> std::optional<std::vector<std::string>> {
            if (id != "lang")
                return std::nullopt;
            return std::vector<std::string>{"for foreach while", "If,return"};
        });
        BufferWordProvider bp([] { return std::vector<std::string>{"foo 2nd fooBar foo", "x1y ndx, foo"}; });
        plugin::CompletionRequest request{1, prefix.toStdString(), 0, "lang", false};
        std::vector<std::string> k, w;
        for (const auto& s : keywords)
            k.push_back(s.toStdString());
        for (const auto& s : words)
            w.push_back(s.toStdString());
        // For "nd" the only buffer word expected is "ndx" from the second text.
        if (prefix == "nd")
            w = {"ndx"};
        QCOMPARE(texts(kp.complete(request)), k);
        QCOMPARE(texts(bp.complete(request)), w);
        // The lookup yields nullopt for a language it does not know, and the keyword provider then
        // offers nothing.
        request.languageId = "other";
        QVERIFY(kp.complete(request).empty());
    }

    // The prefix matches ASCII letters in either case whatever the locale:
    // under a Turkish one, tolower('I') is the dotless i, not 'i'.
    void providersIgnoreCaseWhateverTheLocale()
    {
        const test::TurkishLocale turkish;
        // Fails rather than passing quietly, since without the locale the case check would prove
        // nothing.
        QVERIFY2(turkish.active(), "the Turkish locale could not be built with localedef");
        KeywordProvider kp([](std::string_view) -> std::optional<std::vector<std::string>> {
            return std::vector<std::string>{"if import int while"};
        });
        BufferWordProvider bp([] { return std::vector<std::string>{"info INFO item other"}; });
        plugin::CompletionRequest request{1, "I", 0, "lang", false};
        QCOMPARE(texts(kp.complete(request)), (std::vector<std::string>{"if", "import", "int"}));
        // Buffer words that differ only in case stay separate entries, in byte order.
        QCOMPARE(texts(bp.complete(request)), (std::vector<std::string>{"INFO", "info", "item"}));
    }

    void typingOpensAndNarrows()
    {
        Recorder r;
        r.view.language = "lang";
        r.type("f");
        // The default minPrefix is 2, so one letter shows nothing and prefixLength keeps its
        // initial -1.
        QCOMPARE(r.view.prefixLength, std::int64_t(-1)); // below minPrefix: nothing shown
        r.type("o");
        QCOMPARE(r.view.rows, (std::vector<std::string>{"for", "foreach"}));
        QCOMPARE(r.view.prefixLength, std::int64_t(2));
        // The open list narrows: "for" now equals the prefix and drops out.
        r.type("r");
        QCOMPARE(r.view.rows, (std::vector<std::string>{"foreach"}));
        // "forx" matches nothing, so the open list is cancelled once.
        r.type("x");
        QCOMPARE(r.view.cancels, 1); // nothing left: the open list closes
        r.view.setText("a ");
        r.view.caret = 2;
        r.bufferTexts = {"alpha"};
        r.pluginItems = {{"zeta", "", 3}};
        r.controller.triggerManually(r.view, 5);
        // The plugin item leads, then the keywords; "alpha" is absent because an empty prefix
        // offers no buffer words.
        QCOMPARE(r.view.rows, (std::vector<std::string>{"zeta", "If", "for", "foreach", "return", "while"}));
        CompletionOptions off;
        off.enabled = false;
        // With completion disabled, even a manual trigger shows nothing.
        r.controller.setOptions(off);
        r.view.rows.clear();
        r.controller.triggerManually(r.view, 5);
        QVERIFY(r.view.rows.empty());
    }

    void mergesOrdersAndCaps()
    {
        Recorder r;
        r.view.language = "lang";
        r.bufferTexts = {"format fold for fz"};
        r.pluginItems = {{"fz", "", 3}, {"fa", "", 3}, {"fsnip", "", 4}};
        r.view.setText("f");
        r.view.caret = 1;
        r.controller.triggerManually(r.view, 5);
        // The kind-3 plugin items lead in their given order; "fz" and "for", each offered by two
        // sources, appear once; the rest, fsnip included, follow in byte order.
        QCOMPARE(r.view.rows, (std::vector<std::string>{"fz", "fa", "fold", "for", "foreach", "format", "fsnip"}));
        QCOMPARE(r.view.kinds[0], 3);
        CompletionOptions three;
        three.maxItems = 3;
        r.controller.setOptions(three);
        r.controller.triggerManually(r.view, 5);
        // maxItems cuts the merged list after its first three entries.
        QCOMPARE(r.view.rows, (std::vector<std::string>{"fz", "fa", "fold"}));

        // Defaults again, and a list shown for document 5 before any entry is accepted.
        r.controller.setOptions({});
        r.controller.triggerManually(r.view, 5);
        std::vector<std::uint64_t> expanded;
        r.controller.snippetExpander = [&](std::uint64_t doc) {
            expanded.push_back(doc);
            return true;
        };
        // Accepting in another document, or a word other than the kind-4 item, expands nothing.
        r.controller.onCompletionAccepted(6, "fsnip"); // another document
        r.controller.onCompletionAccepted(5, "fold");  // no snippet
        QVERIFY(expanded.empty());
        // Only "fsnip" accepted in document 5 calls the expander, with that document's id.
        r.controller.onCompletionAccepted(5, "fsnip");
        QCOMPARE(expanded, (std::vector<std::uint64_t>{5}));
    }

    void optionsAndPageRoundTrip()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        const auto d = loadOptions(settings);
        QVERIFY(d.enabled && d.ignoreCase && !d.chooseSingle && d.useKeywords && d.useBufferWords);
        QCOMPARE(d.minPrefix, 2);
        QCOMPARE(d.maxVisibleRows, 9);
        QCOMPARE(d.maxItems, 200);
        // A negative minPrefix is raised to 1, while loadOptions keeps a maxItems of 10000 as
        // stored.
        settings.setValue("completion/minPrefix", -3);
        settings.setValue("completion/maxItems", 10000);
        QCOMPARE(loadOptions(settings).minPrefix, 1);
        QCOMPARE(loadOptions(settings).maxItems, 10000);

        CompletionSettingsPage page(settings);
        QCOMPARE(page.title(), std::string("Auto-Completion"));
        QCOMPARE(page.category(), page.title());
        QVERIFY(page.scope().empty());
        QWidget parent;
        QWidget* widget = page.createWidget(&parent);
        auto spins = widget->findChildren<QSpinBox*>();
        QCOMPARE(spins.size(), 3);
        // The third spin box shows the stored 10000 as 5000, and apply below writes that 5000
        // back.
        QCOMPARE(spins[2]->value(), 5000);
        auto boxes = widget->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 5);
        // The fifth check box is tied to useBufferWords: reset restores it from the settings, and
        // apply saves it unchecked.
        boxes[4]->setChecked(false);
        page.reset();
        QVERIFY(boxes[4]->isChecked());
        boxes[4]->setChecked(false);
        page.apply();
        QCOMPARE(settings.value("completion/maxItems").toInt(), 5000);
        QVERIFY(!loadOptions(settings).useBufferWords);
        delete widget;
        // With its widget deleted, apply still runs and useBufferWords reads back true.
        page.apply();
        QVERIFY(loadOptions(settings).useBufferWords);
    }
};

QTEST_MAIN(CompletionTest)
#include "tst_completion.moc"
