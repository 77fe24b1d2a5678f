/*
 * Builds the About dialog: icon, header with name and version, built-with credits and a list of
 * the components that installed plug-ins bundle. All label text is rebuilt by retranslateUi, which
 * runs from the constructor, from setPluginAttributions and on each language change. An effect
 * canvas covers the whole dialog behind the other widgets. Accepting or rejecting goes through
 * startClosingExit, which stores the result in pendingResult and finishes the dialog when the
 * canvas reports its exit done, when the fallback timer fires, or at once if nothing is playing.
 */
#include "about/AboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "about/AboutEffectCanvas.h"

namespace ZOQ {

namespace {

const char* const kProductName = "Tarnwick";

// Escaped for element text and for attribute values in either kind of quotes.
QString escaped(const QString& text)
{
    // toHtmlEscaped leaves the single quote, so it is encoded here too; the HTML below quotes href
    // with single quotes.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// Links are offered only to web pages; a manifest cannot make the dialog open
// a local file or another program.
bool isWebLink(const QString& url)
{
    // StrictMode makes malformed URLs invalid rather than being corrected, so they fail the check
    // and stay plain text.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

void makeRich(QLabel* label)
{
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                   | Qt::LinksAccessibleByKeyboard);
    // Links in these labels open in the system browser.
    label->setOpenExternalLinks(true);
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    // Drops the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    iconLabel = new QLabel(this);
    const QPixmap icon = QPixmap(QStringLiteral(":/icons/app.png"));
    // A missing icon leaves the label empty, but its fixed width still keeps the header in place.
    if (!icon.isNull())
        iconLabel->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // 72 px leaves room around the 64 px icon.
    iconLabel->setFixedWidth(72);
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    top->addWidget(iconLabel, 0, Qt::AlignTop);
    header = new QLabel(this);
    header->setObjectName(QStringLiteral("aboutHeader"));
    makeRich(header);
    top->addWidget(header, 1);
    layout->addLayout(top);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    credits = new QLabel(this);
    credits->setObjectName(QStringLiteral("aboutCredits"));
    makeRich(credits);
    credits->setWordWrap(true);
    layout->addWidget(credits);
    layout->addStretch(1);

    buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &AboutDialog::reject);
    // The Close button has the reject role, so pressing it ends in reject().
    connect(buttons, &QDialogButtonBox::accepted, this, &AboutDialog::accept);
    layout->addWidget(buttons);

    canvas = new AboutEffectCanvas(this);
    // Created last, the canvas would sit above the labels and buttons; lowering puts it behind
    // them.
    canvas->lower();
    // Runs when the canvas finishes its exit; a pendingResult of -1 means no close is waiting, so
    // a late signal after the dialog already ended does nothing.
    connect(canvas, &AboutEffectCanvas::exitFinishedForClose, this, [this] {
        if (pendingResult < 0)
            return;
        const int result = pendingResult;
        // Cleared before done() so the fallback timer finds nothing pending and does not end the
        // dialog a second time.
        pendingResult = -1;
        QDialog::done(result);
    });

    retranslateUi();
    // The dialog is fixed to the size its text needs; the canvas is then made to cover that whole
    // area.
    setFixedSize(sizeHint());
    canvas->setGeometry(rect());
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::setPluginAttributions(QList<PluginAttribution> list)
{
    attributions = std::move(list);
    retranslateUi();
    // Lifts the bounds left by the earlier setFixedSize before fixing the dialog to the size the
    // new list needs.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(sizeHint());
}

QString AboutDialog::headerHtml() const
{
    QString version = QCoreApplication::applicationVersion();
    // An empty application version is shown as 0.0.0.
    if (version.isEmpty())
        version = QStringLiteral("0.0.0");
    return tr("<h2 style='margin-bottom:2px'>%1</h2><p style='margin-top:0'>%2<br><span style='color:gray'>Version "
              "%3</span></p>")
        .arg(QString::fromLatin1(kProductName), tr(kProductName), escaped(version));
}

QString AboutDialog::creditsHtml() const
{
    const QString builtWith =
        tr("<p>%4 is made by Quorvane: a modular, plugin-based text editor.</p>"
           "<p>Built with:</p><ul style='margin-top:0'>"
           "<li><a href='https://www.qt.io/'>Qt</a> %1 (LGPL version 3)</li>"
           "<li><a href='https://www.scintilla.org/'>Scintilla</a> %2 and "
           "<a href='https://www.scintilla.org/Lexilla.html'>Lexilla</a> %3</li>"
           "<li><a href='https://www.pcre.org/'>PCRE2</a> (BSD), <a href='https://zlib.net/'>zlib</a> (zlib "
           "licence) and <a href='https://libzip.org/'>libzip</a> (BSD)</li></ul>"
           "<p>Licence texts for these components are in the <i>Licenses</i> folder next to the application.</p>")
            .arg(QString::fromLatin1(qVersion()), QStringLiteral(ZOQ_SCINTILLA_VERSION),
                 QStringLiteral(ZOQ_LEXILLA_VERSION), QString::fromLatin1(kProductName));
    // Plug-in attributions go last and add nothing when no plug-in lists a component.
    return builtWith
           + QStringLiteral("<p>%1</p>")
                 .arg(tr("Colour themes carry their authors and licences inside the theme files."))
           + pluginAttributionsHtml();
}

QString AboutDialog::pluginAttributionsHtml() const
{
    QStringList items;
    for (const PluginAttribution& attribution : attributions) {
        // A plug-in that lists no components adds no item.
        if (attribution.components.isEmpty())
            continue;
        QStringList parts;
        for (const Component& component : attribution.components) {
            QString text = escaped(component.name);
            if (!component.licence.isEmpty())
                text += QStringLiteral(" (%1)").arg(escaped(component.licence));
            // A URL that is not http or https leaves the component as plain text instead of a
            // link.
            if (!component.url.isEmpty() && isWebLink(component.url))
                text = QStringLiteral("<a href='%1'>%2</a>").arg(escaped(component.url), text);
            parts << text;
        }
        items << QStringLiteral("<li>%1 &nbsp;—&nbsp; %2</li>")
                     .arg(escaped(attribution.pluginName), parts.join(QStringLiteral(" &middot; ")));
    }
    // With no items the rule and heading are left out too.
    if (items.isEmpty())
        return {};
    return QStringLiteral("<hr>")
           + tr("<p><b>Installed plugins bundle additional third-party components.</b> Their licence texts ship with "
                "each plugin under <i>Plugins/Licenses/&lt;plugin id&gt;/</i>:</p>")
           + QStringLiteral("<ul style='margin-top:0'>") + items.join(QString()) + QStringLiteral("</ul>");
}

void AboutDialog::retranslateUi()
{
    setWindowTitle(tr("About %1").arg(QString::fromLatin1(kProductName)));
    header->setText(headerHtml());
    credits->setText(creditsHtml());
    if (QPushButton* close = buttons->button(QDialogButtonBox::Close))
        close->setText(tr("Close"));
}

// pendingResult is the state: -1 means no close is waiting. A second request while one waits
// clears it and returns false, so the caller closes at once without the rest of the effect.
// Without a canvas effect it also returns false for an immediate close.
bool AboutDialog::startClosingExit(int result)
{
    if (pendingResult >= 0) {
        pendingResult = -1;
        return false;
    }
    if (!canvas || !canvas->hasEffect())
        return false;
    pendingResult = result;
    canvas->playClosingExit();
    // playClosingExit can emit exitFinishedForClose before returning; the handler then calls
    // done() and resets pendingResult, which is checked here.
    if (pendingResult < 0) // the exit finished at once
        return true;
    // After 2500 ms the dialog ends itself if the exit has not finished and the dialog is still
    // visible.
    QTimer::singleShot(kCloseFallbackMs, Qt::CoarseTimer, this, [this] {
        if (pendingResult < 0 || !isVisible())
            return;
        const int pending = pendingResult;
        pendingResult = -1;
        QDialog::done(pending);
    });
    return true;
}

void AboutDialog::accept()
{
    // A false result means nothing is playing, so the dialog is accepted straight away.
    if (!startClosingExit(QDialog::Accepted))
        QDialog::accept();
}

void AboutDialog::reject()
{
    if (!startClosingExit(QDialog::Rejected))
        QDialog::reject();
}

void AboutDialog::changeEvent(QEvent* event)
{
    // Rebuilds every text, including the plug-in list, in the new language.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void AboutDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps the canvas covering the whole dialog after any resize.
    if (canvas)
        canvas->setGeometry(rect());
}

} // namespace ZOQ
