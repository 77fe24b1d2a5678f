/*
 * Tests for SettingsRegistry, which takes ownership of settings pages and hands back a token for
 * each one. A null page is refused: it gets a token that is not live and logs one error, while the
 * pages around it keep their registration order. Releasing a page by its token id destroys only
 * that page. The test page records its title in a caller-owned vector when it is destroyed, so the
 * tests can check both which pages died and in what order.
 */
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/SettingsRegistry.h"

using ZOQ::plugin::ISettingsPage;
using ZOQ::plugin::SettingsPageToken;
using ZOQ::plugin_host::detail::SettingsRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;

namespace {
// Minimal page whose only behaviour is its title and its destructor, which appends the title to
// the vector passed in, so that vector must outlive every page.
class Page final : public ISettingsPage {
public:
    Page(std::string title, std::vector<std::string>* destroyed)
        : title_(std::move(title))
        , destroyed_(destroyed)
    {
    }
    ~Page() override { destroyed_->push_back(title_); }
    std::string category() const override { return "Plugins"; }
    std::string title() const override { return title_; }
    QWidget* createWidget(QWidget*) override { return nullptr; }
    void apply() override {}
    void reset() override {}
    std::string scope() const override { return {}; }

private:
    std::string title_;
    std::vector<std::string>* destroyed_;
};

// Reads titles in the order pages() yields them, which the checks compare against registration
// order.
std::vector<std::string> titles(SettingsRegistry const& registry)
{
    std::vector<std::string> result;
    for (ISettingsPage* page : registry.pages())
        result.push_back(page->title());
    return result;
}
} // namespace

class TestSettingsRegistry : public QObject {
    Q_OBJECT
private slots:
    void nullPageIsRefused()
    {
        RecordingLogger logger;
        SettingsRegistry registry(logger);
        std::vector<std::string> destroyed;
        SettingsPageToken a = registry.registerPage(std::make_unique<Page>("A", &destroyed));
        SettingsPageToken refused = registry.registerPage(nullptr);
        SettingsPageToken b = registry.registerPage(std::make_unique<Page>("B", &destroyed));
        QVERIFY(!refused.isLive());
        QCOMPARE(joined(errorsOf(logger)), QString("SettingsRegistry: refusing null page."));
        QCOMPARE(joined(titles(registry)), QString("A | B"));
    }

    void releaseDestroysThePageAndKeepsTheOrder()
    {
        RecordingLogger logger;
        std::vector<std::string> destroyed;
        {
            SettingsRegistry registry(logger);
            SettingsPageToken a = registry.registerPage(std::make_unique<Page>("A", &destroyed));
            SettingsPageToken b = registry.registerPage(std::make_unique<Page>("B", &destroyed));
            SettingsPageToken c = registry.registerPage(std::make_unique<Page>("C", &destroyed));
            std::uint64_t const id = b.id();
            b.reset();
            registry.releaseToken(id);
            // An id that the registry never issued has no effect: the next checks still see only B
            // destroyed and A, C listed.
            registry.releaseToken(77);
            QCOMPARE(joined(destroyed), QString("B"));
            QCOMPARE(joined(titles(registry)), QString("A | C"));
            c.reset();
            a.reset();
        }
        // C and A die in the order their tokens were reset, not the order they were registered.
        QCOMPARE(joined(destroyed), QString("B | C | A"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsRegistry)
#include "tst_settingsregistry.moc"
