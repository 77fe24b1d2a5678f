#include "syntax/ColorScheme.h"

#include <QGuiApplication>
#include <QPalette>

#ifdef ZOQ_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#endif

namespace ZOQ::syntax {
namespace {

std::optional<ColorScheme>& overrideScheme()
{
    static std::optional<ColorScheme> scheme;
    return scheme;
}

std::optional<ColorScheme> portalScheme()
{
#ifdef ZOQ_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    while (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // 1 prefers dark, 2 prefers light, 0 states no preference.
    switch (value.toUInt()) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return std::nullopt;
    }
#else
    return std::nullopt;
#endif
}

} // namespace

ColorScheme systemColorScheme()
{
    if (overrideScheme())
        return *overrideScheme();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return ColorScheme::Unknown;
    if (const auto scheme = portalScheme())
        return *scheme;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? ColorScheme::Dark
               : ColorScheme::Light;
}

void setColorSchemeOverride(std::optional<ColorScheme> scheme)
{
    overrideScheme() = scheme;
}

} // namespace ZOQ::syntax
