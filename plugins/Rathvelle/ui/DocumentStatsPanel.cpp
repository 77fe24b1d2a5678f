/*
 * Builds the "Document Statistics" dock as a three-column grid of captions, document values and
 * selection values, with reading-time and line-ending rows that span both value columns and a
 * Refresh button beneath. The owner pushes counts through setStats or showNoDocument; both only
 * store state and call render, which formats every number with the current locale. Refresh
 * requests reach refreshHandler either at once from the button or after the single-shot debounce
 * timer that scheduleRefresh restarts, so a burst of requests ends in one call. A language change
 * retranslates the fixed texts and renders again, because the rendered values also contain
 * translated text.
 */
#include "plugins/Rathvelle/ui/DocumentStatsPanel.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ZOQ::docstats {

namespace {

// Every runtime lookup uses this context, and the caption table in retranslate marks its strings
// with the same literal "QWidget", so extraction and lookup agree; formatReadingTime passes it on
// as well.
constexpr const char* kContext = "QWidget";

QString ui(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

const QString& placeholder()
{
    // One shared em dash fills each value cell that has nothing to show: every cell when there is
    // no document, and the selection column when no selection is shown.
    static const QString dash(QChar(0x2014));
    return dash;
}

QLabel* valueLabel(QWidget* parent, Qt::Alignment horizontal, const char* name)
{
    auto* label = new QLabel(placeholder(), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(horizontal | Qt::AlignVCenter);
    // Values can be selected with the mouse so the user can copy a count.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

DocumentStatsPanel::DocumentStatsPanel(QWidget* parent)
    : QWidget(parent)
{
    debounceTimer = new QTimer(this);
    debounceTimer->setObjectName(QStringLiteral("documentstats.debounce"));
    debounceTimer->setSingleShot(true);
    // Single-shot, so each scheduleRefresh restarts the countdown and only the last of several
    // quick requests calls the handler; the handler is checked because the owner may not have set
    // one.
    connect(debounceTimer, &QTimer::timeout, this, [this] {
        if (refreshHandler)
            refreshHandler();
    });

    auto* box = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    corner = new QLabel(this);
    documentHeader = new QLabel(this);
    documentHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    selectionHeader = new QLabel(this);
    selectionHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(documentHeader, 0, 1);
    grid->addWidget(selectionHeader, 0, 2);

    // Both name tables follow the row order of documentValues and selectionValues.
    static constexpr const char* kDocumentNames[7] = {
        "documentLines", "documentWords", "documentCharacters", "documentCharactersNoSpaces",
        "documentBytes", "readingTime",   "lineEndings"};
    static constexpr const char* kSelectionNames[5] = {"selectionLines", "selectionWords", "selectionCharacters",
                                                       "selectionCharactersNoSpaces", "selectionBytes"};
    for (std::size_t row = 0; row < captions.size(); ++row)
        captions[row] = new QLabel(this);
    // The bound is selectionValues' size, five, so this loop builds only the rows that have both a
    // document and a selection value; grid row is index plus one because row 0 holds the headers.
    for (std::size_t row = 0; row < selectionValues.size(); ++row) {
        documentValues[row] = valueLabel(this, Qt::AlignRight, kDocumentNames[row]);
        selectionValues[row] = valueLabel(this, Qt::AlignRight, kSelectionNames[row]);
        const int gridRow = int(row) + 1;
        grid->addWidget(captions[row], gridRow, 0);
        grid->addWidget(documentValues[row], gridRow, 1);
        grid->addWidget(selectionValues[row], gridRow, 2);
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The separator takes grid row 6, straight after the five count rows, and spans all three
    // columns; reading time and line endings follow in rows 7 and 8, spanning both value columns
    // since they have no selection value.
    grid->addWidget(line, 6, 0, 1, 3);
    documentValues[5] = valueLabel(this, Qt::AlignRight, kDocumentNames[5]);
    // Left-aligned because this cell holds a sentence of three counts rather than one
    // right-aligned number.
    documentValues[6] = valueLabel(this, Qt::AlignLeft, kDocumentNames[6]);
    grid->addWidget(captions[5], 7, 0);
    grid->addWidget(documentValues[5], 7, 1, 1, 2);
    grid->addWidget(captions[6], 8, 0);
    grid->addWidget(documentValues[6], 8, 1, 1, 2);

    refreshButton = new QPushButton(this);
    refreshButton->setObjectName(QStringLiteral("documentstats.refresh"));
    connect(refreshButton, &QPushButton::clicked, this, [this] {
        if (refreshHandler)
            refreshHandler();
    });
    box->addLayout(grid);
    box->addStretch(1);
    box->addWidget(refreshButton);
    retranslate();
    // hasDocument starts false, so this first render fills every value cell with the placeholder.
    render();
}

void DocumentStatsPanel::setStats(const TextStats& document, const TextStats& selection, bool selectionShown,
                                  double speed)
{
    documentStats = document;
    selectionStats = selection;
    hasSelection = selectionShown;
    wordsPerMinute = speed;
    // render shows real counts only while this flag is set.
    hasDocument = true;
    render();
}

void DocumentStatsPanel::showNoDocument()
{
    // The previous counts are kept but no longer shown: render only checks the flag.
    hasDocument = false;
    render();
}

void DocumentStatsPanel::setDebounceInterval(int ms)
{
    // Values below one are raised to one, e.g. 0 or -5 gives a 1 ms delay.
    debounceInterval = std::max(ms, 1);
}

void DocumentStatsPanel::scheduleRefresh()
{
    // Starting a timer that is already running restarts it, which is what merges rapid requests.
    debounceTimer->start(debounceInterval);
}

void DocumentStatsPanel::cancelPendingRefresh()
{
    debounceTimer->stop();
}

QString DocumentStatsPanel::formatReadingTime(std::int64_t words) const
{
    // Uses the speed given to the latest setStats, 200 words per minute until then.
    return readingTimeText(readingTimeFor(words, wordsPerMinute), kContext);
}

void DocumentStatsPanel::retranslate()
{
    // The top-left cell above the captions stays blank.
    corner->setText(QString());
    documentHeader->setText(ui("Document"));
    selectionHeader->setText(ui("Selection"));
    // QT_TRANSLATE_NOOP only marks these for extraction; ui() in the loop translates them at run
    // time. The order must match the rows of captions.
    static constexpr const char* kCaptions[7] = {
        QT_TRANSLATE_NOOP("QWidget", "Lines"),         QT_TRANSLATE_NOOP("QWidget", "Words"),
        QT_TRANSLATE_NOOP("QWidget", "Characters"),    QT_TRANSLATE_NOOP("QWidget", "Characters (no spaces)"),
        QT_TRANSLATE_NOOP("QWidget", "Bytes (UTF-8)"), QT_TRANSLATE_NOOP("QWidget", "Reading time"),
        QT_TRANSLATE_NOOP("QWidget", "Line endings")};
    for (std::size_t row = 0; row < captions.size(); ++row)
        captions[row]->setText(ui(kCaptions[row]));
    refreshButton->setText(ui("Refresh"));
}

void DocumentStatsPanel::render()
{
    // Only the document labels are greyed out; the selection labels keep their state and just get
    // the placeholder.
    for (QLabel* label : documentValues)
        label->setEnabled(hasDocument);
    if (!hasDocument) {
        for (QLabel* label : documentValues)
            label->setText(placeholder());
        for (QLabel* label : selectionValues)
            label->setText(placeholder());
        return;
    }
    // A default-constructed QLocale follows the application's default locale, so grouping such as
    // 12,345 matches the user's settings.
    const QLocale locale;
    const auto counts = [&locale](const TextStats& stats) {
        return std::array<QString, 5>{locale.toString(qlonglong(stats.lines)), locale.toString(qlonglong(stats.words)),
                                      locale.toString(qlonglong(stats.characters)),
                                      locale.toString(qlonglong(stats.charactersNoSpaces)),
                                      locale.toString(qlonglong(stats.bytes))};
    };
    const std::array<QString, 5> document = counts(documentStats);
    const std::array<QString, 5> selection = counts(selectionStats);
    for (std::size_t row = 0; row < selectionValues.size(); ++row) {
        documentValues[row]->setText(document[row]);
        // Without a shown selection the column shows the placeholder, even if selectionStats still
        // holds earlier counts.
        selectionValues[row]->setText(hasSelection ? selection[row] : placeholder());
    }
    // Reading time comes from the document's word count alone.
    documentValues[5]->setText(formatReadingTime(documentStats.words));
    // The template is translated so a language can reword it; the counts fill %1, %2 and %3 as
    // CRLF, LF and CR.
    documentValues[6]->setText(ui("CRLF %1 / LF %2 / CR %3")
                                   .arg(locale.toString(qlonglong(documentStats.crlf)),
                                        locale.toString(qlonglong(documentStats.lf)),
                                        locale.toString(qlonglong(documentStats.cr))));
}

void DocumentStatsPanel::changeEvent(QEvent* event)
{
    // retranslate updates the fixed texts; render must follow because the line-ending template and
    // reading-time text are translated too.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        render();
    }
    // The base class still receives every change event, including language changes.
    QWidget::changeEvent(event);
}

} // namespace ZOQ::docstats
