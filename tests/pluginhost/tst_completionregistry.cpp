/*
 * Qt Test cases for the completion registry's gather(), which asks each registered provider in
 * registration order and concatenates their items. WordProvider answers with fixed words and
 * counts its requests. It can also run a hook mid-call, so a case can register or withdraw
 * providers during a gather. ThrowingProvider always throws, to check that one failing provider is
 * logged and skipped.
 */
#include <QtTest>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingBridges.h"
#include "pluginhost/CompletionRegistry.h"

using ZOQ::plugin::CompletionItem;
using ZOQ::plugin::CompletionProviderToken;
using ZOQ::plugin::CompletionRequest;
using ZOQ::plugin::ICompletionProvider;
using ZOQ::plugin_host::detail::CompletionRegistry;
using zoqtest::errorsOf;
using zoqtest::joined;
using zoqtest::RecordingLogger;

namespace zoqtest::completion {

// Answers with fixed words, after running an optional hook.
class WordProvider final : public ICompletionProvider {
public:
    explicit WordProvider(std::vector<std::string> words)
        : words_(std::move(words))
    {
    }
    // Each call bumps asked and stores the prefix before running the hook, so both reflect the
    // request even when the hook changes the registry.
    std::vector<CompletionItem> complete(CompletionRequest const& request) override
    {
        ++asked;
        lastPrefix = request.prefix;
        if (hook)
            hook();
        std::vector<CompletionItem> items;
        for (auto const& w : words_)
            items.push_back(CompletionItem{w, "detail", 2});
        return items;
    }
    std::function<void()> hook;
    int asked = 0;
    std::string lastPrefix;

private:
    std::vector<std::string> words_;
};

class ThrowingProvider final : public ICompletionProvider {
public:
    std::vector<CompletionItem> complete(CompletionRequest const&) override { throw std::runtime_error("index gone"); }
};

} // namespace zoqtest::completion

using zoqtest::completion::ThrowingProvider;
using zoqtest::completion::WordProvider;

namespace {
std::vector<std::string> texts(std::vector<CompletionItem> const& items)
{
    std::vector<std::string> result;
    for (auto const& item : items)
        result.push_back(item.text);
    return result;
}

// The cases check only the prefix 'pre'; the remaining fields just fill the request.
CompletionRequest request()
{
    return CompletionRequest{7, "pre", 12, "cpp", true};
}
} // namespace

class TestCompletionRegistry : public QObject {
    Q_OBJECT
private slots:
    void noProvidersGiveNothing()
    {
        RecordingLogger logger;
        CompletionRegistry registry(logger);
        QVERIFY(registry.gather(request()).empty());
    }

    // Items are kept as given, duplicates included: 'print' appears three times, and 'first',
    // registered twice, is asked twice in one gather.
    void itemsAreConcatenatedInRegistrationOrder()
    {
        RecordingLogger logger;
        CompletionRegistry registry(logger);
        WordProvider first({"print", "printf"});
        WordProvider second({"print", "private"});
        auto a = registry.registerProvider(first);
        auto b = registry.registerProvider(second);
        auto twice = registry.registerProvider(first);
        QCOMPARE(joined(texts(registry.gather(request()))),
                 QString("print | printf | print | private | print | printf"));
        QCOMPARE(first.asked, 2);
        QCOMPARE(first.lastPrefix, std::string("pre"));
    }

    void releaseKeepsTheOthersInOrder()
    {
        RecordingLogger logger;
        CompletionRegistry registry(logger);
        WordProvider one({"1"}), two({"2"}), three({"3"});
        auto a = registry.registerProvider(one);
        auto b = registry.registerProvider(two);
        auto c = registry.registerProvider(three);
        // Releasing the unknown id 999 is ignored, and resetting the first token leaves the other
        // two in order.
        registry.releaseToken(999);
        a.reset();
        QCOMPARE(joined(texts(registry.gather(request()))), QString("2 | 3"));
    }

    void providersMayRegisterAndWithdrawWhileAsked()
    {
        RecordingLogger logger;
        CompletionRegistry registry(logger);
        WordProvider one({"1"}), two({"2"}), three({"3"}), late({"late"});
        CompletionProviderToken b, d;
        auto a = registry.registerProvider(one);
        b = registry.registerProvider(two);
        auto c = registry.registerProvider(three);
        // During the first gather, the hook withdraws 'two' before it is asked and registers
        // 'late', which is first asked on the next gather. The !d check keeps 'late' from being
        // registered a second time.
        one.hook = [&] {
            b.reset();
            if (!d)
                d = registry.registerProvider(late);
        };
        QCOMPARE(joined(texts(registry.gather(request()))), QString("1 | 3"));
        QCOMPARE(two.asked, 0);
        QCOMPARE(late.asked, 0);
        QCOMPARE(joined(texts(registry.gather(request()))), QString("1 | 3 | late"));
    }

    void throwingProviderIsSkipped()
    {
        RecordingLogger logger;
        CompletionRegistry registry(logger);
        WordProvider one({"1"}), three({"3"});
        ThrowingProvider broken;
        auto a = registry.registerProvider(one);
        auto b = registry.registerProvider(broken);
        auto c = registry.registerProvider(three);
        QCOMPARE(joined(texts(registry.gather(request()))), QString("1 | 3"));
        // The log names the failing provider as 2 (the second registration) together with its
        // dynamic type name.
        QCOMPARE(joined(errorsOf(logger)),
                 QString("CompletionRegistry: provider 2 (zoqtest::completion::ThrowingProvider) threw: index gone; "
                         "skipping its items."));
    }
};

QTEST_GUILESS_MAIN(TestCompletionRegistry)
#include "tst_completionregistry.moc"
