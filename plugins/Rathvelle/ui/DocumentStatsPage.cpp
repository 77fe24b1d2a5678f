/*
 * Builds the plug-in's settings page and moves its values to and from ISettings. The page holds a
 * check box for the status-bar summary, one per metric, a reading-speed box and a size limit for
 * live updates. createWidget makes the widgets and hands each text to the Retranslator, so that it
 * follows language changes. It keeps pointers to the boxes in members. loadIntoWidgets fills the
 * boxes from readConfig, apply writes each box still present back under its key and syncs, and
 * reset reloads. Since the widget belongs to the caller's parent, every stored box is checked
 * before use.
 */
#include "plugins/Rathvelle/ui/DocumentStatsPage.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "plugin/ISettings.h"
#include "plugin/Retranslator.h"
#include "plugins/Rathvelle/ui/StatsSettings.h"

namespace ZOQ::docstats {

namespace {

QString tr(const char* text)
{
    // Same context as the QT_TRANSLATE_NOOP marks in kMetrics, so tr(kMetrics[i].text) finds their
    // translations.
    return QCoreApplication::translate("ZOQ::docstats::DocumentStatsPage", text);
}

struct Metric {
    const char* key;
    const char* text;
};

// Order must match metricChosen. Each key is both the settings key and the check box's object
// name.
constexpr Metric kMetrics[6] = {
    {keys::kShowWords, QT_TRANSLATE_NOOP("ZOQ::docstats::DocumentStatsPage", "Words")},
    {keys::kShowChars, QT_TRANSLATE_NOOP("ZOQ::docstats::DocumentStatsPage", "Characters")},
    {keys::kShowCharsNoSpaces, QT_TRANSLATE_NOOP("ZOQ::docstats::DocumentStatsPage", "Characters (no spaces)")},
    {keys::kShowLines, QT_TRANSLATE_NOOP("ZOQ::docstats::DocumentStatsPage", "Lines")},
    {keys::kShowBytes, QT_TRANSLATE_NOOP("ZOQ::docstats::DocumentStatsPage", "Bytes (UTF-8)")},
    {keys::kShowReadingTime, QT_TRANSLATE_NOOP("ZOQ::docstats::DocumentStatsPage", "Reading time")},
};

// index must be below 6. The array follows kMetrics' order.
bool metricChosen(const Config& config, std::size_t index)
{
    const bool chosen[6] = {config.showWords, config.showChars, config.showCharsNoSpaces,
                            config.showLines, config.showBytes, config.showReadingTime};
    return chosen[index];
}

} // namespace

DocumentStatsPage::DocumentStatsPage(plugin::ISettings& settings, std::string scope)
    : settings_(settings)
    , scope_(std::move(scope))
{
}

std::string DocumentStatsPage::category() const
{
    // A plain, untranslated string, the same as title.
    return "Document Statistics";
}

std::string DocumentStatsPage::title() const
{
    return "Document Statistics";
}

std::string DocumentStatsPage::scope() const
{
    return scope_;
}

QWidget* DocumentStatsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* box = new QVBoxLayout(page);
    auto* retranslator = plugin::Retranslator::installOn(page);
    // Sets the texts now and again after each language change.
    const auto texts = [retranslator](std::function<void()> action) {
        action();
        retranslator->add(std::move(action));
    };

    auto* enabled = new QCheckBox(page);
    // Named after its settings key, like every box on the page.
    enabled->setObjectName(QLatin1String(keys::kStatusBarEnabled));
    texts([enabled = QPointer<QCheckBox>(enabled)] {
        if (enabled)
            enabled->setText(tr("Show statistics in the status bar"));
    });
    box->addWidget(enabled);
    enabledBox_ = enabled;

    auto* heading = new QLabel(page);
    texts([heading = QPointer<QLabel>(heading)] {
        if (heading)
            heading->setText(tr("Status-bar metrics:"));
    });
    box->addWidget(heading);
    for (std::size_t i = 0; i < std::size(kMetrics); ++i) {
        auto* metric = new QCheckBox(page);
        metric->setObjectName(QLatin1String(kMetrics[i].key));
        texts([metric = QPointer<QCheckBox>(metric), text = kMetrics[i].text] {
            if (metric)
                metric->setText(tr(text));
        });
        box->addWidget(metric);
        metricBoxes_[i] = metric;
    }
    // The page widget may outlive this object, so the lambda keeps its own pointers.
    std::array<QPointer<QCheckBox>, std::size(kMetrics)> metrics;
    std::copy(std::begin(metricBoxes_), std::end(metricBoxes_), metrics.begin());
    // Unchecking the summary greys out every metric box, without changing its value.
    QObject::connect(enabled, &QCheckBox::toggled, page, [metrics](bool on) {
        for (const QPointer<QCheckBox>& metric : metrics) {
            if (metric)
                metric->setEnabled(on);
        }
    });

    auto* form = new QFormLayout;
    box->addLayout(form);
    auto* speed = new QSpinBox(page);
    speed->setObjectName(QLatin1String(keys::kReadingWordsPerMinute));
    // The range comes from kMinWordsPerMinute and kMaxWordsPerMinute.
    speed->setRange(kMinWordsPerMinute, kMaxWordsPerMinute);
    texts([speed = QPointer<QSpinBox>(speed)] {
        if (speed)
            speed->setSuffix(tr(" wpm"));
    });
    retranslator->row(form, speed, [] { return tr("Reading speed:"); });
    speedBox_ = speed;

    auto* limit = new QSpinBox(page);
    limit->setObjectName(QLatin1String(keys::kAutoUpdateLimitKB));
    // 0 is the minimum and shows "Always update" instead of "0 KB".
    limit->setRange(0, kMaxAutoUpdateLimitKB);
    texts([limit = QPointer<QSpinBox>(limit)] {
        if (!limit)
            return;
        limit->setSuffix(tr(" KB"));
        limit->setSpecialValueText(tr("Always update"));
    });
    retranslator->row(form, limit, [] { return tr("Throttle live updates above:"); });
    limitBox_ = limit;

    auto* note = new QLabel(page);
    note->setWordWrap(true);
    texts([note = QPointer<QLabel>(note)] {
        if (note)
            note->setText(tr("Above this size, statistics refresh less often to keep typing responsive. Use the "
                             "panel's Refresh button to update on demand."));
    });
    box->addWidget(note);
    box->addStretch(1);

    // If loading leaves the summary box's state unchanged, toggled does not fire. The loop below
    // then sets the metric boxes' enabled state itself.
    loadIntoWidgets();
    for (const QPointer<QCheckBox>& metric : metricBoxes_)
        metric->setEnabled(enabled->isChecked());
    return page;
}

void DocumentStatsPage::apply()
{
    // Boxes gone with the page widget are skipped, and their settings keep their old values.
    if (enabledBox_)
        settings_.setBool(keys::kStatusBarEnabled, enabledBox_->isChecked());
    for (std::size_t i = 0; i < std::size(kMetrics); ++i) {
        if (metricBoxes_[i])
            settings_.setBool(kMetrics[i].key, metricBoxes_[i]->isChecked());
    }
    if (speedBox_)
        settings_.setInt(keys::kReadingWordsPerMinute, speedBox_->value());
    if (limitBox_)
        settings_.setInt(keys::kAutoUpdateLimitKB, limitBox_->value());
    // Written only after every box is set.
    settings_.sync();
}

void DocumentStatsPage::reset()
{
    // Throws away unapplied changes in the boxes.
    loadIntoWidgets();
}

void DocumentStatsPage::loadIntoWidgets()
{
    // Boxes gone with the page are skipped; the rest show the stored values.
    const Config config = readConfig(settings_);
    if (enabledBox_)
        enabledBox_->setChecked(config.statusBarEnabled);
    for (std::size_t i = 0; i < std::size(kMetrics); ++i) {
        if (metricBoxes_[i])
            metricBoxes_[i]->setChecked(metricChosen(config, i));
    }
    if (speedBox_)
        speedBox_->setValue(config.readingWordsPerMinute);
    if (limitBox_)
        limitBox_->setValue(config.autoUpdateLimitKB);
}

} // namespace ZOQ::docstats
