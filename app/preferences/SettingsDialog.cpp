/*
 * Builds the Preferences window and routes its buttons. The constructor lays out a category tree
 * beside a stack, then adds the pages passed in followed by those the plug-in host returns;
 * addPage gives each page a scroll area in the stack and a tree path from its category, whose last
 * item stores the stack index. Selecting an item shows that index, and Apply and OK run applyAll
 * over the pages in the order added.
 */
#include "preferences/SettingsDialog.h"

#include <functional>
#include <typeinfo>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "plugin/Events.h"
#include "plugin/ISettingsRegistry.h"
#include "pluginhost/IPluginHost.h"

namespace ZOQ {

namespace {

// This key lies in the "app/settingsDialog" group that settings export treats as machine-local.
const QString geometryKey = QStringLiteral("app/settingsDialog/geometry");
// Holds each item's untranslated segment, used both to find existing items and to retranslate
// them; Qt::UserRole itself holds a page's stack index.
constexpr int segmentRole = Qt::UserRole + 1;

QString translatedSegment(const QString& segment)
{
    // Segments are translated under the "SettingsCategories" context, not the dialog's own.
    return QCoreApplication::translate("SettingsCategories", segment.toUtf8().constData());
}

QStringList segmentsOf(const std::string& category)
{
    // "Editor//Fonts" gives "Editor" and "Fonts"; an empty category, or one of only slashes, is
    // filed under "Other".
    QStringList segments = QString::fromStdString(category).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        segments.append(QStringLiteral("Other"));
    return segments;
}

void forEachItem(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& visit)
{
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        forEachItem(item->child(i), visit);
}

} // namespace

SettingsDialog::SettingsDialog(plugin_host::IPluginHost* pluginHost, const std::vector<plugin::ISettingsPage*>& pages,
                               QWidget* parent)
    : QDialog(parent)
    , host(pluginHost)
{
    // The default size holds only when no saved geometry restores another.
    resize(820, 520);
    const QByteArray geometry = QSettings().value(geometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);

    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setMinimumWidth(180);
    stack = new QStackedWidget(this);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    exportSettings = new QPushButton(this);
    importSettings = new QPushButton(this);
    restoreDefaults = new QPushButton(this);
    // Off so that Enter with one of these focused does not press it in place of the dialog's
    // default button.
    for (QPushButton* button : {exportSettings, importSettings, restoreDefaults})
        button->setAutoDefault(false);

    connect(exportSettings, &QPushButton::clicked, this, &SettingsDialog::exportSettingsRequested);
    connect(importSettings, &QPushButton::clicked, this, &SettingsDialog::importSettingsRequested);
    connect(restoreDefaults, &QPushButton::clicked, this, &SettingsDialog::restoreDefaultsRequested);
    connect(tree, &QTreeWidget::currentItemChanged, this, &SettingsDialog::onCurrentItemChanged);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SettingsDialog::onAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &SettingsDialog::onApply);
    // Runs before any page exists, so here it sets only the window and button texts.
    retranslateUi();

    auto* content = new QHBoxLayout;
    content->addWidget(tree, 0);
    content->addWidget(stack, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(exportSettings);
    bottom->addWidget(importSettings);
    bottom->addWidget(restoreDefaults);
    bottom->addStretch();
    bottom->addWidget(buttonBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addLayout(bottom);

    for (plugin::ISettingsPage* page : pages)
        addPage(page);
    if (host) {
        // Plug-in pages come after the built-in ones, so on a shared category path the plug-in
        // page is the one the item shows.
        for (plugin::ISettingsPage* page : host->settingsPages())
            addPage(page);
    }
    tree->expandAll();
    // Selecting the first top-level item shows a page only if that item stores an index.
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

void SettingsDialog::addPage(plugin::ISettingsPage* page)
{
    if (!page)
        return;
    // Each page reloads its stored values before its widget is built.
    page->reset();
    QWidget* widget = page->createWidget(stack);
    // A page without a widget gets no tree item and is never applied.
    if (!widget)
        return;
    auto* scroll = new QScrollArea(stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(widget);
    const int index = stack->addWidget(scroll);

    QTreeWidgetItem* parent = nullptr;
    for (const QString& segment : segmentsOf(page->category())) {
        QTreeWidgetItem* found = nullptr;
        // Walks one level per segment, reusing an item whose stored segment matches and creating
        // one otherwise.
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* candidate = parent ? parent->child(i) : tree->topLevelItem(i);
            if (candidate->data(0, segmentRole).toString() == segment)
                found = candidate;
        }
        if (!found) {
            found = new QTreeWidgetItem;
            found->setText(0, translatedSegment(segment));
            found->setData(0, segmentRole, segment);
            if (parent)
                parent->addChild(found);
            else
                tree->addTopLevelItem(found);
        }
        parent = found;
    }
    // Only the last segment's item gets the index; a later page with the same category overwrites
    // it.
    parent->setData(0, Qt::UserRole, index);
    added.push_back({page, index});
}

void SettingsDialog::applyAll()
{
    for (const AddedPage& entry : added) {
        entry.page->apply();
        if (host) {
            // One event per page, carrying that page's scope, right after its apply; without a
            // host no events are published.
            const plugin::events::SettingsChanged event{entry.page->scope()};
            host->publishRaw(typeid(plugin::events::SettingsChanged), &event);
        }
    }
    emit settingsApplied();
}

void SettingsDialog::setSettingsTransferEnabled(bool enabled)
{
    for (QPushButton* button : {exportSettings, importSettings, restoreDefaults})
        button->setEnabled(enabled);
}

void SettingsDialog::retranslateUi()
{
    setWindowTitle(tr("Preferences"));
    if (exportSettings)
        exportSettings->setText(tr("Export Settings..."));
    if (importSettings)
        importSettings->setText(tr("Import Settings..."));
    if (restoreDefaults)
        restoreDefaults->setText(tr("Restore Defaults..."));
    if (!tree)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        forEachItem(tree->topLevelItem(i), [](QTreeWidgetItem* item) {
            const QString segment = item->data(0, segmentRole).toString();
            if (!segment.isEmpty())
                item->setText(0, translatedSegment(segment));
        });
    }
}

void SettingsDialog::done(int result)
{
    // OK, Cancel and Escape all end here, so the geometry is saved on each close.
    QSettings().setValue(geometryKey, saveGeometry());
    QDialog::done(result);
}

void SettingsDialog::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current)
        return;
    const QVariant index = current->data(0, Qt::UserRole);
    // Group items without a page keep the current page shown.
    if (index.isValid())
        stack->setCurrentIndex(index.toInt());
}

void SettingsDialog::onAccepted()
{
    applyAll();
    accept();
}

void SettingsDialog::onApply()
{
    applyAll();
}

void SettingsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

} // namespace ZOQ
