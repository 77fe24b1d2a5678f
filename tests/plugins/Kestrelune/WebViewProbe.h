#pragma once

// What the HTML preview tests read back from a real web view: the result of
// a script run in the page, waited for.

#include <optional>

#include <QCoreApplication>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace webprobe {

// The web view needs contexts shared with the GUI before the application object exists.
inline const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The value of a script in the page; an invalid value when there is no view or no answer.
inline QVariant js(QWebEngineView* view, const QString& script)
{
    if (!view || !view->page())
        return {};
    std::optional<QVariant> result;
    view->page()->runJavaScript(script, [&result](const QVariant& value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
        return {};
    return *result;
}

// The text the page shows.
inline QString text(QWebEngineView* view)
{
    return js(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

} // namespace webprobe
