/*
 * Decides whether the application looks light or dark and tells listeners when that changes. The
 * answer comes, in order, from an imposed override, from the desktop portal's colour-scheme
 * setting over D-Bus (read once, then updated by its SettingChanged signal), and from palette
 * lightness. ColorSchemeWatcher, owned by the application object, adds the application's own
 * preference: it swaps the application palette to match and keeps the desktop's palette to give
 * back later. Paths that may change the answer end in recheck, which emits colorSchemeChanged only
 * when the result differs from the last one announced.
 */
#include "syntax/ColorScheme.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QStyle>

#include "shared/SessionBus.h"

#ifdef ZOQ_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace ZOQ::syntax {
namespace {

// A function-local static, so the state exists on first use whatever the order of static
// initialisation.
std::optional<ColorScheme>& overrideScheme()
{
    static std::optional<ColorScheme> scheme;
    return scheme;
}

// The portal's answer, asked once and then kept current by its change signal:
// every colour application asks for the scheme, and a bus round trip each time
// would stall the views.
struct PortalAnswer {
    // Set before the bus is tried, so a missing portal or a failed call is not asked again; scheme
    // then stays empty.
    bool asked = false;
    std::optional<ColorScheme> scheme;
};

PortalAnswer& portalAnswer()
{
    static PortalAnswer answer;
    return answer;
}

ColorSchemeWatcher*& watcherInstance()
{
    // Reset to null by the destroyed connection in instance, so that systemColorScheme does not
    // call into a deleted watcher.
    static ColorSchemeWatcher* watcher = nullptr;
    return watcher;
}

#ifdef ZOQ_HAVE_DBUS
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

std::optional<ColorScheme> fromPortalValue(QVariant value)
{
    // A portal reply can wrap the value in one or more D-Bus variants; they are peeled until a
    // plain value is left.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // 1 prefers dark, 2 prefers light, 0 states no preference.
    switch (value.toUInt()) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    // A value that does not convert to a number reads as 0, so it also yields no preference and
    // leaves the palette to decide.
    default:
        return std::nullopt;
    }
}
#endif

std::optional<ColorScheme> portalScheme()
{
    PortalAnswer& answer = portalAnswer();
    if (answer.asked)
        return answer.scheme;
    answer.asked = true;
#ifdef ZOQ_HAVE_DBUS
    if (!sessionbus::findable())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    call << kAppearance << kColorSchemeKey;
    // Blocks for up to 500 ms; an error reply or a timeout leaves the answer empty.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        answer.scheme = fromPortalValue(reply.arguments().constFirst());
#endif
    return answer.scheme;
}

ColorScheme lightnessOf(const QPalette& palette)
{
    // A window background darker than its own text means a dark look.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? ColorScheme::Dark
               : ColorScheme::Light;
}

// What the desktop asks for, apart from any preference of the application.
ColorScheme desktopScheme(const std::optional<QPalette>& systemPalette)
{
    // The override comes before both the portal and the palette, and it holds even without a GUI
    // application.
    if (overrideScheme())
        return *overrideScheme();
    // Without a QGuiApplication there is no palette to read.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::Unknown;
    if (const auto scheme = portalScheme())
        return *scheme;
    // The watcher passes the palette saved before the application imposed one, so the
    // application's own palette does not feed back into what the desktop is said to want.
    return lightnessOf(systemPalette ? *systemPalette : QGuiApplication::palette());
}

#ifdef ZOQ_HAVE_DBUS
// Receives the portal's SettingChanged signal; the watcher's header stays free of D-Bus types.
class PortalListener final : public QObject {
    Q_OBJECT
public:
    explicit PortalListener(ColorSchemeWatcher* watcher)
        : QObject(watcher)
        , watcher_(watcher)
    {
        // Without a findable session bus nothing is connected, and a change then arrives only as a
        // palette-change event.
        if (!sessionbus::findable())
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())
            bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                        SLOT(onSettingChanged(QDBusMessage)));
    }

private slots:
    void onSettingChanged(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        // SettingChanged carries namespace, key and value; changes to any other setting are
        // ignored.
        if (arguments.size() < 3 || arguments[0].toString() != kAppearance
            || arguments[1].toString() != kColorSchemeKey)
            return;
        PortalAnswer& answer = portalAnswer();
        // asked is set too, so a signal that arrives before the first read spares that blocking
        // call.
        answer.asked = true;
        answer.scheme = fromPortalValue(arguments[2]);
        watcher_->recheck();
    }

private:
    ColorSchemeWatcher* watcher_;
};
#endif

} // namespace

QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(125));
    p.setColor(QPalette::Mid, window.darker(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(0x5a, 0xa9, 0xf0));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xf0));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets every group, so only the disabled group gets its own text
    // colours and highlight.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, window.lighter(130));
    return p;
}

ColorScheme systemColorScheme()
{
    // With a watcher, the application's preference counts as well; without one, only the desktop's
    // answer is given.
    if (ColorSchemeWatcher* watcher = watcherInstance())
        return watcher->colorScheme();
    return desktopScheme(std::nullopt);
}

void setColorSchemeOverride(std::optional<ColorScheme> scheme)
{
    overrideScheme() = scheme;
    // The watcher re-reads at once, so listeners hear of the override.
    if (ColorSchemeWatcher* watcher = watcherInstance())
        watcher->recheck();
}

ColorSchemeWatcher::ColorSchemeWatcher(QObject* parent)
    : QObject(parent)
{
    // Starts from the current answer, so that a later recheck emits only on a real change.
    announced_ = colorScheme();
    // The parent is the application object, whose ApplicationPaletteChange events eventFilter
    // inspects.
    parent->installEventFilter(this);
#ifdef ZOQ_HAVE_DBUS
    // Parented to the watcher, so it is deleted along with it.
    new PortalListener(this);
#endif
}

ColorSchemeWatcher* ColorSchemeWatcher::instance()
{
    ColorSchemeWatcher*& watcher = watcherInstance();
    if (!watcher) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app)
            return nullptr;
        // Owned by the application object and deleted with it.
        watcher = new ColorSchemeWatcher(app);
        connect(watcher, &QObject::destroyed, [] { watcherInstance() = nullptr; });
    }
    return watcher;
}

ColorScheme ColorSchemeWatcher::colorScheme() const
{
    if (preferred_ != ColorScheme::Unknown)
        return preferred_;
    return desktopScheme(systemPalette_);
}

void ColorSchemeWatcher::setPreferredColorScheme(ColorScheme scheme)
{
    preferred_ = scheme;
    // Compared with the desktop's answer so that a preference equal to it restores the desktop
    // palette instead of imposing a copy.
    const ColorScheme desktop = desktopScheme(systemPalette_);
    // The flag keeps eventFilter from rechecking on the palette change that setPalette raises
    // here; the single recheck at the end takes its place.
    applyingPalette_ = true;
    if (scheme == ColorScheme::Unknown || scheme == desktop) {
        // The desktop's own look already is the wanted one: give back its palette.
        if (systemPalette_) {
            QGuiApplication::setPalette(*systemPalette_);
            systemPalette_.reset();
        }
    } else {
        // Saved only the first time, so switching from Dark to Light keeps the desktop's palette
        // and not the imposed dark one.
        if (!systemPalette_)
            systemPalette_ = QGuiApplication::palette();
        QPalette light;
        // Light is the style's standard palette; without a QApplication that has a style, a
        // default-constructed palette is used.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && app->style())
            light = app->style()->standardPalette();
        QGuiApplication::setPalette(scheme == ColorScheme::Dark ? darkPalette() : light);
    }
    applyingPalette_ = false;
    recheck();
}

void ColorSchemeWatcher::recheck()
{
    const ColorScheme now = colorScheme();
    if (now == announced_)
        return;
    announced_ = now;
    emit colorSchemeChanged(now);
}

bool ColorSchemeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // A desktop theme switch without a portal reaches the application as a palette change.
    if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange && !applyingPalette_)
        recheck();
    return QObject::eventFilter(watched, event);
}

} // namespace ZOQ::syntax

#ifdef ZOQ_HAVE_DBUS
#include "ColorScheme.moc"
#endif
