#pragma once

// Where the preview tests click and what they read back from the browser.

#include <QChar>
#include <QPoint>
#include <QString>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QtTest>

namespace previewtest {

// The middle of the link with this address, in viewport coordinates; (0, 0) when there is none.
inline QPoint linkPosition(QTextBrowser* browser, const QString& href)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(browser->document());
                cursor.setPosition(fragment.position());
                const QRect start = browser->cursorRect(cursor);
                cursor.setPosition(fragment.position() + fragment.length());
                return QPoint((start.left() + browser->cursorRect(cursor).left()) / 2, start.center().y());
            }
        }
    }
    return {};
}

inline void clickLink(QTextBrowser* browser, const QString& href)
{
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, linkPosition(browser, href));
}

// The text of the line at the top of the view, without the invisible source markers.
inline QString topLine(QTextBrowser* browser)
{
    return browser->cursorForPosition(QPoint(4, 4)).block().text().remove(QChar(0x2060));
}

} // namespace previewtest
