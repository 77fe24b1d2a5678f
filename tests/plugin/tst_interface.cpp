// The plug-in interface headers compile on their own and together, and their
// fixed values and record layouts are the ones plug-ins are built against.
#include "plugin/BasicToken.h"
#include "plugin/DocumentTypes.h"
#include "plugin/EditorTypes.h"
#include "plugin/Events.h"
#include "plugin/ICommandRegistry.h"
#include "plugin/ICompareService.h"
#include "plugin/ICompletionRegistry.h"
#include "plugin/IContextMenuRegistry.h"
#include "plugin/IDiagnosticsSink.h"
#include "plugin/IDockRegistry.h"
#include "plugin/IDocumentSettings.h"
#include "plugin/IDocumentTypeRegistry.h"
#include "plugin/IEditorService.h"
#include "plugin/IEventBus.h"
#include "plugin/IHoverRegistry.h"
#include "plugin/ILanguageRegistry.h"
#include "plugin/ILineMarkerService.h"
#include "plugin/ILogger.h"
#include "plugin/IMenuRegistry.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugin/IPromptService.h"
#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"
#include "plugin/ISignatureHelpRegistry.h"
#include "plugin/ISnippetSessionService.h"
#include "plugin/IStatusBar.h"
#include "plugin/ISymbolRegistry.h"
#include "plugin/IThemePalette.h"
#include "plugin/IThemeService.h"
#include "plugin/ITokenSink.h"
#include "plugin/LogLevel.h"
#include "plugin/PluginInfo.h"
#include "plugin/Retranslator.h"
#include "plugin/SearchOptions.h"

#include <QtTest>

#include <type_traits>
#include <vector>

using namespace ZOQ::plugin;

namespace {

// Records every release so a test can see how often a token released.
class RecordingSink : public detail::ITokenSink {
public:
    // Keeps every id in call order, duplicates included, so a test can compare the whole sequence
    // of releases.
    void releaseToken(std::uint64_t id) override { released.push_back(id); }
    std::vector<std::uint64_t> released;
};

// A sink whose release runs code, to release a token again from inside.
class ReentrantSink : public detail::ITokenSink {
public:
    // The id is recorded before onRelease runs, so a release reached again from inside would show
    // up as a second entry.
    void releaseToken(std::uint64_t id) override
    {
        released.push_back(id);
        if (onRelease)
            onRelease();
    }
    std::vector<std::uint64_t> released;
    // Empty unless a test sets it; when empty, a release only records the id.
    std::function<void()> onRelease;
};

// Tokens are move-only: a copy would give two objects the same id to release.
static_assert(!std::is_copy_constructible_v<SubscriptionToken>);
static_assert(!std::is_copy_assignable_v<SubscriptionToken>);
static_assert(std::is_nothrow_move_constructible_v<SubscriptionToken>);
// CommandToken and MenuToken are separate types, so one cannot be passed where the other is
// expected.
static_assert(!std::is_convertible_v<CommandToken, MenuToken>);

// These asserts pin enum sizes and selected numeric values that built plug-ins are compiled
// against; changing any of them fails the build here.
static_assert(sizeof(LogLevel) == 4 && static_cast<int>(LogLevel::Error) == 4);
static_assert(sizeof(LineEnding) == 4 && static_cast<int>(LineEnding::Macintosh) == 3);
static_assert(sizeof(DocumentEncoding) == 4 && static_cast<int>(DocumentEncoding::Tis620) == 700);
static_assert(static_cast<int>(DocumentEncoding::Utf16LeBom) == 5);
static_assert(static_cast<int>(DocumentEncoding::Iso2022Kr) == 631);
static_assert(sizeof(SearchOptions) == 8);
static_assert(sizeof(SearchMode) == 1 && static_cast<int>(SearchMode::Regex) == 2);
static_assert(sizeof(SyntaxCategory) == 1 && static_cast<int>(SyntaxCategory::Label) == 18);
static_assert(sizeof(WrapIndentMode) == 4 && static_cast<int>(WrapIndentMode::Indent) == 2);
static_assert(static_cast<int>(DiagnosticSeverity::Hint) == 3);
static_assert(static_cast<int>(LineMarkerGlyph::LeftBar) == 5);
static_assert(static_cast<int>(StatusLevel::Error) == 2);
static_assert(static_cast<int>(DockArea::Bottom) == 3);
// The context and editor service must stay pure interfaces that only the host implements.
static_assert(std::is_abstract_v<IPluginContext> && std::is_abstract_v<IEditorService>);

} // namespace

class TestInterface : public QObject {
    Q_OBJECT
private slots:
    void recordsTakeTheirFieldsInOrder()
    {
        // Aggregate initialisation fails to compile if a field moves or its type changes.
        events::TextChanged text{7, 10, 1, 0};
        QCOMPARE(text.addedBytes, 1);
        events::MarginClicked click{3, 12, 0, events::kModifierShift | events::kModifierMeta};
        // The two flags combined must equal 9, which pins the bit values of Shift and Meta.
        QCOMPARE(click.modifiers, 9);
        events::DocumentEncodingChanged enc{2, DocumentEncoding::Utf8Bom};
        // Utf8Bom must be 3, the value the record stores for it.
        QCOMPARE(static_cast<int>(enc.encoding), 3);
        events::WorkspaceFilesChanged files{{{"/w/a.txt", "a.txt"}}};
        QCOMPARE(files.files.front().displayPath, std::string("a.txt"));
        PluginInfo info{"org.zoq.x", "X", "1.0.1", "ZOQ", "Does x."};
        // Only five strings are given, so apiVersion and apiMinorVersion keep their defaults of 1
        // and 0.
        QCOMPARE(info.apiVersion, 1);
        QCOMPARE(info.apiMinorVersion, 0);
        SearchOptions options{SearchMode::Regex, SearchDirection::Backward, true, false, true, true};
        QVERIFY(options.regexMatchesNewline);
        // A default MatchRange means no match, while {0, 0}, an empty range at the start, counts
        // as a match.
        QVERIFY(MatchRange{}.isNoMatch());
        QVERIFY(!(MatchRange{0, 0}.isNoMatch()));
        ItemPickResult cancelled;
        // A default ItemPickResult has index -1, the value that stands for a cancelled pick.
        QCOMPARE(cancelled.index, -1);
        QCOMPARE(Indentation{}.width, 4);
    }

    void pluginFactoryInterfaceId()
    {
        // The interface id is compared as text; it must stay as given here for built plug-ins to
        // be matched.
        QCOMPARE(QString::fromLatin1(qobject_interface_iid<IPluginFactory*>()),
                 QStringLiteral("org.zoq.IPluginFactory/1"));
    }

    void emptyTokenReleasesNothing()
    {
        RecordingSink sink;
        {
            // A default token has no sink, id 0, and is not live, so destroying it releases
            // nothing.
            SubscriptionToken token;
            QVERIFY(!token.isLive());
            QCOMPARE(token.id(), std::uint64_t(0));
            QVERIFY(token.sink() == nullptr);
        }
        {
            // A null sink empties the token even with id 5, so it reads id 0 and is not live.
            SubscriptionToken nullSink(nullptr, 5);
            QVERIFY(!nullSink.isLive());
            QCOMPARE(nullSink.id(), std::uint64_t(0));
        }
        // Neither empty token called the sink when it was destroyed.
        QVERIFY(sink.released.empty());
    }

    void destructionReleasesOnce()
    {
        RecordingSink sink;
        {
            SubscriptionToken token(&sink, 4);
            QVERIFY(token.isLive());
            QCOMPARE(token.id(), std::uint64_t(4));
        }
        // Leaving the scope releases id 4 exactly once.
        QCOMPARE(sink.released, std::vector<std::uint64_t>{4});
    }

    void moveHandsOverAndEmptiesSource()
    {
        RecordingSink sink;
        {
            SubscriptionToken source(&sink, 1);
            SubscriptionToken target(std::move(source));
            // The move empties the source to id 0, so its destructor releases nothing and only the
            // target releases id 1.
            QVERIFY(!source.isLive()); // NOLINT(bugprone-use-after-move)
            QCOMPARE(source.id(), std::uint64_t(0));
            QCOMPARE(target.id(), std::uint64_t(1));
        }
        // The moved-from source and then the target are destroyed: one release.
        QCOMPARE(sink.released, std::vector<std::uint64_t>{1});
    }

    void moveAssignmentReleasesTargetFirst()
    {
        RecordingSink sink;
        SubscriptionToken target(&sink, 1);
        SubscriptionToken source(&sink, 2);
        target = std::move(source);
        // Move assignment releases the target's old id 1 before taking id 2 from the source.
        QCOMPARE(sink.released, std::vector<std::uint64_t>{1});
        QCOMPARE(target.id(), std::uint64_t(2));
        QVERIFY(!source.isLive()); // NOLINT(bugprone-use-after-move)
        target = SubscriptionToken();
        // Assigning an empty token releases the held id 2 and leaves the target not live.
        QCOMPARE(sink.released, (std::vector<std::uint64_t>{1, 2}));
        QVERIFY(!target.isLive());
    }

    void selfMoveAssignmentKeepsRegistration()
    {
        RecordingSink sink;
        SubscriptionToken token(&sink, 3);
        SubscriptionToken& alias = token;
        // A self-move must neither release nor empty the token.
        token = std::move(alias);
        QVERIFY(token.isLive());
        QVERIFY(sink.released.empty());
    }

    void resetTwiceReleasesOnce()
    {
        RecordingSink sink;
        CommandToken token(&sink, 9);
        token.reset();
        // The first reset releases 9 and empties the token, so the second reset finds nothing to
        // release.
        token.reset();
        QCOMPARE(sink.released, std::vector<std::uint64_t>{9});
    }

    void releaseReachedAgainFromInsideIsIgnored()
    {
        ReentrantSink sink;
        // The token lives on the heap so the sink's callback can reach it through the captured
        // pointer and reset it during the release.
        auto token = std::make_unique<MenuToken>(&sink, 6);
        sink.onRelease = [&] { token->reset(); };
        token->reset();
        // The nested reset inside releaseToken finds nothing left to release, so 6 is recorded
        // only once.
        QCOMPARE(sink.released, std::vector<std::uint64_t>{6});
    }
};

QTEST_GUILESS_MAIN(TestInterface)
#include "tst_interface.moc"
