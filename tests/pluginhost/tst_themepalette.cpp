/*
 * Checks the theme palette: categories registered with light and dark default colours, an active
 * theme made of a variant name and colour overrides, and ThemeChanged events on an attached
 * EventBus. resolveColor returns an override first, then the registered default, where only the
 * exact variant "dark" picks the dark colour, and otherwise 0. setActiveTheme publishes only when
 * the variant or the overrides actually change. Category tokens remove their entry when reset or
 * destroyed, and the last test calls the palette from four threads at once.
 */
#include <QtTest>

#include <string>
#include <thread>
#include <vector>

#include "RecordingBridges.h"
#include "plugin/Events.h"
#include "pluginhost/EventBus.h"
#include "pluginhost/ThemePalette.h"

using ZOQ::plugin::ThemeCategory;
using ZOQ::plugin::ThemeCategoryToken;
using ZOQ::plugin::events::ThemeChanged;
using ZOQ::plugin_host::detail::EventBus;
using ZOQ::plugin_host::detail::ThemePalette;
using zoqtest::joined;

namespace {
// Every category gets the display label "Label", which secondRegistrationTakesTheEntryOverInPlace
// expects for a/own.
ThemeCategory category(std::string id, std::uint32_t light, std::uint32_t dark)
{
    return ThemeCategory{std::move(id), "Label", light, dark};
}

// Attaches the palette to a bus and records each published variant. The subscription token keeps
// the recorder subscribed for as long as the Fixture lives.
struct Fixture {
    EventBus bus;
    ThemePalette palette;
    std::vector<std::string> published;
    ZOQ::plugin::SubscriptionToken subscription;

    Fixture()
    {
        palette.setEventBus(&bus);
        subscription = bus.subscribe<ThemeChanged>([this](ThemeChanged const& e) { published.push_back(e.variant); });
    }
};
} // namespace

class TestThemePalette : public QObject {
    Q_OBJECT
private slots:
    void variantChoosesTheDefault_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<uint>("expected");
        // Before any setActiveTheme the variant is empty, and the light default 0x111111 is used.
        QTest::newRow("never set") << false << "" << 0x111111u;
        QTest::newRow("dark") << true << "dark" << 0x222222u;
        QTest::newRow("light") << true << "light" << 0x111111u;
        // Matching is case-sensitive: "Dark" falls back to the light colour.
        QTest::newRow("capital Dark") << true << "Dark" << 0x111111u;
        QTest::newRow("empty") << true << "" << 0x111111u;
    }
    void variantChoosesTheDefault()
    {
        QFETCH(bool, set);
        QFETCH(QString, variant);
        QFETCH(uint, expected);
        ThemePalette palette;
        // The token stays alive to the end of the test, so the category stays registered while
        // colours are resolved.
        ThemeCategoryToken token = palette.registerCategory(category("org.zoq.x/error", 0x111111, 0x222222));
        if (set)
            palette.setActiveTheme(variant.toStdString(), {});
        QCOMPARE(palette.activeVariant(), set ? variant.toStdString() : std::string());
        QCOMPARE(uint(palette.resolveColor("org.zoq.x/error")), expected);
        // An id that is neither registered nor overridden resolves to 0.
        QCOMPARE(palette.resolveColor("org.zoq.x/unknown"), std::uint32_t(0));
        // A registered default is not an override, so hasOverride stays false.
        QVERIFY(!palette.hasOverride("org.zoq.x/error"));
    }

    void overridesWinEvenForUnregisteredIds()
    {
        ThemePalette palette;
        ThemeCategoryToken token = palette.registerCategory(category("a/one", 0x010101, 0x020202));
        // The override beats the dark default 0x020202, and it also gives a colour for an id that
        // nobody registered.
        palette.setActiveTheme("dark", {{"a/one", 0xABCDEF}, {"b/nobody", 0x123456}});
        QCOMPARE(palette.resolveColor("a/one"), std::uint32_t(0xABCDEF));
        QCOMPARE(palette.resolveColor("b/nobody"), std::uint32_t(0x123456));
        QVERIFY(palette.hasOverride("b/nobody"));
        QVERIFY(!palette.hasOverride("a/two"));
    }

    void themeChangedOncePerRealChange()
    {
        Fixture f;
        f.palette.setActiveTheme("dark", {{"a/one", 1}});
        f.palette.setActiveTheme("dark", {{"a/one", 1}});
        f.palette.setActiveTheme("dark", {{"a/one", 2}});
        f.palette.setActiveTheme("dark", {{"a/one", 2}, {"a/two", 3}});
        f.palette.setActiveTheme("light", {{"a/one", 2}, {"a/two", 3}});
        f.palette.setActiveTheme("light", {});
        f.palette.setActiveTheme("light", {});
        // Seven calls give five events. The 2nd and 7th repeat the state before them exactly. The
        // 6th drops the overrides, which counts as a change although the variant stays light.
        QCOMPARE(joined(f.published), QString("dark | dark | dark | light | light"));
        // Registrations and releases publish nothing.
        ThemeCategoryToken token = f.palette.registerCategory(category("a/one", 1, 2));
        token.reset();
        QCOMPARE(f.published.size(), std::size_t(5));
    }

    void handlersMayReadThePaletteWhileNotified()
    {
        Fixture f;
        ThemeCategoryToken token = f.palette.registerCategory(category("a/one", 0x0000AA, 0x0000BB));
        std::vector<std::uint32_t> seen;
        // The handler reads and registers while the palette is publishing. The test finishing
        // shows these calls return, and 0x0000BB shows the dark variant is already in effect.
        auto reader = f.bus.subscribe<ThemeChanged>([&](ThemeChanged const&) {
            seen.push_back(f.palette.resolveColor("a/one"));
            // This temporary token releases a/two as soon as the handler returns.
            ThemeCategoryToken more = f.palette.registerCategory(category("a/two", 0, 0));
        });
        f.palette.setActiveTheme("dark", {});
        QCOMPARE(seen, std::vector<std::uint32_t>{0x0000BB});
    }

    void withoutABusNothingIsPublished()
    {
        Fixture f;
        // Detaching the bus stops events, but the variant still changes.
        f.palette.setEventBus(nullptr);
        f.palette.setActiveTheme("dark", {});
        QVERIFY(f.published.empty());
        QCOMPARE(f.palette.activeVariant(), std::string("dark"));
    }

    void secondRegistrationTakesTheEntryOverInPlace()
    {
        ThemePalette palette;
        ThemeCategoryToken first = palette.registerCategory(category("shared/id", 1, 1));
        ThemeCategoryToken a = palette.registerCategory(category("a/own", 5, 5));
        // The same id comes again from another token: the entry keeps its first position but takes
        // b's label and colours.
        ThemeCategoryToken b = palette.registerCategory(ThemeCategory{"shared/id", "By B", 7, 8});
        auto ids = [&] {
            std::vector<std::string> r;
            for (auto const& c : palette.categories())
                r.push_back(c.id + "=" + c.displayLabel + ":" + std::to_string(c.defaultLight));
            return r;
        };
        QCOMPARE(joined(ids()), QString("shared/id=By B:7 | a/own=Label:5"));
        // Resetting the earlier, replaced registration leaves b's entry untouched.
        first.reset();
        QCOMPARE(joined(ids()), QString("shared/id=By B:7 | a/own=Label:5"));
        // Releasing the current owner removes the shared id entirely, and the first registration
        // does not come back.
        b.reset();
        QCOMPARE(joined(ids()), QString("a/own=Label:5"));
        // An unknown release id changes nothing.
        palette.releaseToken(999);
        QCOMPARE(palette.categories().size(), std::size_t(1));
    }

    void callableFromSeveralThreads()
    {
        ThemePalette palette;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread registers, resolves and switches variant while the others do the same.
            // Every token dies at the end of its loop pass, so no category may remain once all
            // threads have joined.
            threads.emplace_back([&palette, t] {
                for (int i = 0; i < 200; ++i) {
                    ThemeCategoryToken token = palette.registerCategory(
                        category("t" + std::to_string(t) + "/" + std::to_string(i % 5), 1, 2));
                    palette.resolveColor("t0/1");
                    palette.setActiveTheme(i % 2 ? "dark" : "light", {});
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QVERIFY(palette.categories().empty());
    }
};

QTEST_GUILESS_MAIN(TestThemePalette)
#include "tst_themepalette.moc"
