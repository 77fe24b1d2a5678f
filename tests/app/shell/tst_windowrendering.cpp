/*
 * Tests the window_rendering functions that choose between GPU and CPU window rendering. They read
 * a mode from a name or from the raw argument vector, and find the platform name and whether it
 * can composite on the GPU. They also detect software OpenGL and combine all of this in decide,
 * which yields a mode and an action on an inherited RHI environment setting. The functions take
 * plain strings and argc/argv, so the data rows feed them directly; code and fromCode turn
 * optional modes into ints for those rows. A final test checks the application style's form-layout
 * hints.
 */
#include <vector>

#include <QApplication>
#include <QFormLayout>
#include <QStyle>
#include <QProxyStyle>
#include <QTest>

#include "shell/ApplicationStyle.h"
#include "shell/WindowRendering.h"

using namespace ZOQ;
namespace wr = ZOQ::window_rendering;

namespace {

// -1: none, 0: gpu, 1: cpu
int code(std::optional<wr::Mode> mode)
{
    // Relies on Gpu being 0 and Cpu 1, as the comment above states.
    return mode ? static_cast<int>(*mode) : -1;
}

std::optional<wr::Mode> fromCode(int value)
{
    if (value < 0)
        return std::nullopt;
    return static_cast<wr::Mode>(value);
}

// A process argument vector: the program name, the arguments and a closing null.
class Argv {
public:
    explicit Argv(const QStringList& arguments)
    {
        m_storage.push_back("tarnwick");
        for (const QString& argument : arguments)
            m_storage.push_back(argument.toUtf8());
        // Pointers are collected only once every argument is stored, and the table ends with a
        // null like a real argv.
        for (const QByteArray& bytes : m_storage)
            m_pointers.push_back(bytes.constData());
        m_pointers.push_back(nullptr);
    }
    // Counts the program name but not the closing null, matching argc.
    int count() const { return static_cast<int>(m_storage.size()); }
    const char* const* data() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<const char*> m_pointers;
};

} // namespace

class TestWindowRendering : public QObject {
    Q_OBJECT

private slots:
    void modeFromName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("gpu") << "gpu" << 0;
        // Names are trimmed and matched without regard to case, but must match whole: inner blanks
        // or extra letters give no mode.
        QTest::newRow("CPU with blanks") << "\t CPU \r\n" << 1;
        QTest::newRow("GpU") << "GpU" << 0;
        QTest::newRow("split") << "gp u" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("longer") << "gpus" << -1;
    }
    void modeFromName()
    {
        QFETCH(QString, text);
        QTEST(code(wr::modeFromName(text.toStdString())), "mode");
    }

    void modeFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program name
        QTest::addColumn<int>("mode");
        QTest::newRow("none") << QStringList{} << -1;
        QTest::newRow("separate value") << QStringList{"--rendering", "cpu"} << 1;
        QTest::newRow("with =") << QStringList{"--rendering=CPU"} << 1;
        // Both the separate and "=" forms are read, and the last one wins; "--" ends option
        // scanning. A missing, empty or unknown value gives no mode, as does a longer option name.
        QTest::newRow("later one decides") << QStringList{"--rendering=cpu", "a", "--rendering", "gpu"} << 0;
        QTest::newRow("after --") << QStringList{"--", "--rendering=cpu"} << -1;
        QTest::newRow("last argument") << QStringList{"--rendering"} << -1;
        QTest::newRow("= and nothing") << QStringList{"--rendering="} << -1;
        QTest::newRow("invalid value") << QStringList{"--rendering", "vulkan"} << -1;
        QTest::newRow("longer option name") << QStringList{"--renderingx=cpu"} << -1;
    }
    void modeFromArguments()
    {
        QFETCH(QStringList, arguments);
        const Argv argv(arguments);
        QTEST(code(wr::modeFromArguments(argv.count(), argv.data())), "mode");
    }

    void modeFromArgumentsWithoutVector()
    {
        // A null vector, a vector with only the program name and a null entry before argc is
        // reached all give no mode.
        QCOMPARE(code(wr::modeFromArguments(3, nullptr)), -1);
        const char* one[] = {"tarnwick", nullptr};
        QCOMPARE(code(wr::modeFromArguments(1, one)), -1);
        const char* early[] = {"tarnwick", nullptr, "--rendering=cpu", nullptr};
        QCOMPARE(code(wr::modeFromArguments(3, early)), -1);
    }

    void decide_data()
    {
        QTest::addColumn<int>("argument");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("inherited");
        QTest::addColumn<bool>("software");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("action");
        const int set = int(wr::EnvAction::SetRhi), unset = int(wr::EnvAction::UnsetRhi),
                  keep = int(wr::EnvAction::NoChange), inheritedValue = int(wr::EnvAction::KeepInherited);
        // An argument outranks both a stored choice and an inherited setting: gpu sets the RHI
        // value, while cpu unsets an inherited one or else changes nothing.
        QTest::newRow("gpu argument") << 0 << 1 << true << false << 0 << set;
        QTest::newRow("cpu argument, inherited") << 1 << 0 << true << false << 1 << unset;
        QTest::newRow("cpu argument") << 1 << -1 << false << false << 1 << keep;
        // Without an argument, an inherited setting is kept whatever was stored; the reported mode
        // is the stored one, or gpu when nothing is stored.
        QTest::newRow("nothing, inherited") << -1 << -1 << true << false << 0 << inheritedValue;
        QTest::newRow("stored cpu, inherited") << -1 << 1 << true << false << 1 << inheritedValue;
        // With neither argument nor inherited setting, gpu, whether stored or by default, sets the
        // value, while a stored cpu changes nothing.
        QTest::newRow("nothing at all") << -1 << -1 << false << false << 0 << set;
        QTest::newRow("stored gpu") << -1 << 0 << false << false << 0 << set;
        QTest::newRow("stored cpu") << -1 << 1 << false << false << 1 << keep;
        // A software OpenGL renderer changes only the default; every explicit choice stays.
        QTest::newRow("software, nothing at all") << -1 << -1 << false << true << 1 << keep;
        QTest::newRow("software, stored gpu") << -1 << 0 << false << true << 0 << set;
        QTest::newRow("software, gpu argument") << 0 << -1 << false << true << 0 << set;
        QTest::newRow("software, inherited") << -1 << -1 << true << true << 0 << inheritedValue;
    }
    void decide()
    {
        QFETCH(int, argument);
        QFETCH(int, stored);
        QFETCH(bool, inherited);
        QFETCH(bool, software);
        const wr::Decision decision = wr::decide(fromCode(argument), fromCode(stored), inherited, software);
        QTEST(static_cast<int>(decision.mode), "mode");
        QTEST(static_cast<int>(decision.action), "action");
    }

    void platform_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("gpu");
        // A -platform argument overrides the environment, text after ':' is dropped, and -platform
        // without a value falls back to the environment. The default (empty), xcb and wayland can
        // composite on the GPU; offscreen, vnc and minimal cannot.
        QTest::newRow("default") << QStringList{} << ""
                                 << "" << true;
        QTest::newRow("environment") << QStringList{} << "offscreen"
                                     << "offscreen" << false;
        QTest::newRow("environment with options") << QStringList{} << "vnc:size=800x600"
                                                  << "vnc" << false;
        QTest::newRow("argument wins") << QStringList{"-platform", "xcb"} << "offscreen"
                                       << "xcb" << true;
        QTest::newRow("argument without value") << QStringList{"-platform"} << "minimal"
                                                << "minimal" << false;
        QTest::newRow("wayland") << QStringList{} << "wayland"
                                 << "wayland" << true;
    }
    void platform()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        const Argv argv(arguments);
        const std::string name = wr::platformName(argv.count(), argv.data(), environment.toStdString());
        QTEST(QString::fromStdString(name), "platform");
        QTEST(wr::gpuCompositionAvailable(name), "gpu");
    }

    void software_data()
    {
        QTest::addColumn<QString>("alwaysSoftware");
        QTest::addColumn<QString>("gallium");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("software");
        // Software OpenGL is reported when there is no GPU device, when the override is "1" or
        // when llvmpipe is chosen in any case. Of the override values here, only "1" forces
        // software.
        QTest::newRow("a GPU device") << ""
                                      << "" << true << false;
        QTest::newRow("no GPU device") << ""
                                       << "" << false << true;
        QTest::newRow("Mesa told to draw in software") << "1"
                                                       << "" << true << true;
        QTest::newRow("told not to") << "0"
                                     << "" << false << true;
        QTest::newRow("told false") << "false"
                                    << "" << true << false;
        QTest::newRow("llvmpipe chosen") << ""
                                         << "LLVMpipe" << true << true;
        QTest::newRow("a hardware driver chosen") << ""
                                                  << "radeonsi" << true << false;
    }
    void software()
    {
        QFETCH(QString, alwaysSoftware);
        QFETCH(QString, gallium);
        QFETCH(bool, device);
        QTEST(wr::softwareOpenGL(alwaysSoftware.toStdString(), gallium.toStdString(), device), "software");
    }

    void names()
    {
        QCOMPARE(wr::nameOf(wr::Mode::Cpu), std::string_view("cpu"));
        QCOMPARE(wr::nameOf(wr::Mode::Gpu), std::string_view("gpu"));
        // A cast value other than the two named modes is named "gpu".
        QCOMPARE(wr::nameOf(static_cast<wr::Mode>(9)), std::string_view("gpu"));
    }

    void styleAnswersTheFormHints()
    {
        // The caller owns the returned style, so a unique_ptr deletes it when the test ends.
        const std::unique_ptr<QStyle> style(createApplicationStyle());
        QVERIFY(style);
        QCOMPARE(style->styleHint(QStyle::SH_FormLayoutFieldGrowthPolicy), int(QFormLayout::AllNonFixedFieldsGrow));
        QCOMPARE(style->styleHint(QStyle::SH_FormLayoutFormAlignment), 33);
        QCOMPARE(style->styleHint(QStyle::SH_FormLayoutLabelAlignment), 1);
        auto* proxy = qobject_cast<QProxyStyle*>(style.get());
        QVERIFY(proxy);
        // The style is a QProxyStyle over Fusion; the name is lowered so its capitalisation does
        // not matter.
        QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    }
};

QTEST_MAIN(TestWindowRendering)
#include "tst_windowrendering.moc"
