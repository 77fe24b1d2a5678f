/*
 * Runs the "File Associations" settings page: createWidget lays out a tree, a custom-extension
 * row, a button and a notice, and buildTree fills the tree with catalogue and custom leaves. Ticks
 * and the Status column come from the backend through refreshFromSystem. apply diffs the backend's
 * associated set against the ticked leaves, registers and unregisters the difference, saves the
 * Custom list and reads the system again. Widget signals use the ActivationWatcher as receiver, so
 * they end when the page drops it. The `refreshing` flag keeps refreshes from running inside apply
 * or inside each other.
 */
#include "plugins/Lanternby/FileAssociationPage.h"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "plugin/Retranslator.h"
#include "plugins/Lanternby/assoc/AssociationLists.h"
#include "plugins/Lanternby/assoc/Catalog.h"

namespace ZOQ::fileassoc {

namespace {

// Only leaf rows carry a value in this role; group rows leave it empty, which is how every tree
// walk below tells leaves from groups.
constexpr int kExtensionRole = Qt::UserRole + 1;

// Catalogue texts are looked up under the Catalog context, not this page's, so their translations
// must be filed under that context.
QString catalogText(std::string const& text)
{
    return QCoreApplication::translate("ZOQ::fileassoc::Catalog", text.c_str());
}

std::string extensionOf(QTreeWidgetItem const* item)
{
    return item->data(0, kExtensionRole).toString().toStdString();
}

// Group rows are auto-tristate: Qt derives their tick from their children, so ticking a category
// or language ticks every leaf under it.
QTreeWidgetItem* groupItem(QString const& text)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// The tristate flag is removed so a leaf is only ever checked or unchecked, and the extension is
// stored in kExtensionRole for extensionOf.
QTreeWidgetItem* leafItem(std::string const& extension)
{
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(extension)});
    item->setData(0, kExtensionRole, QString::fromStdString(extension));
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

} // namespace

bool ActivationWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Only window activation is acted on; the base filter returns false, so the event still
    // reaches the window.
    if (event != nullptr && event->type() == QEvent::WindowActivate)
        page.onWindowActivated();
    return QObject::eventFilter(watched, event);
}

FileAssociationPage::FileAssociationPage(plugin::ISettings& store, plugin::ILogger& log, std::string scope,
                                         IAssociationBackend& system, AppInfo info)
    : settings(store)
    , logger(log)
    , scopeName(std::move(scope))
    , backend(system)
    , appInfo(std::move(info))
{
}

FileAssociationPage::~FileAssociationPage() = default;

std::string FileAssociationPage::category() const
{
    return "File Associations";
}

std::string FileAssociationPage::title() const
{
    return "File Associations";
}

std::string FileAssociationPage::scope() const
{
    return scopeName;
}

QWidget* FileAssociationPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* box = new QVBoxLayout(page);
    // Each call builds a new widget: old pointers are cleared, and replacing the watcher destroys
    // the old one, which ends every connection made to an earlier widget's controls.
    tree = nullptr;
    customGroup = nullptr;
    activationWatcher = std::make_unique<ActivationWatcher>(*this);
    QObject* receiver = activationWatcher.get();
    auto* retranslator = plugin::Retranslator::installOn(page);
    // Each text is set now and again on every language change.
    auto translated = [retranslator](std::function<void()> const& setTexts) {
        setTexts();
        retranslator->add(setTexts);
    };

    auto* intro = new QLabel(page);
    intro->setWordWrap(true);
    box->addWidget(intro);
    translated([intro] {
        intro->setText(tr("Choose the file types Tarnwick should open. The ticks and the Status column show what the "
                          "system currently says, not a remembered choice \u2014 so a change made outside Tarnwick "
                          "shows up here."));
    });

    auto* view = new QTreeWidget(page);
    view->setObjectName(QStringLiteral("associationTree"));
    view->setColumnCount(3);
    view->header()->setStretchLastSection(true);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    translated([view] { view->setHeaderLabels({tr("File type"), tr("Extensions"), tr("Status")}); });
    box->addWidget(view, 1);
    tree = view;

    auto* customRow = new QHBoxLayout;
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QStringLiteral("customExtensionEdit"));
    auto* add = new QPushButton(page);
    add->setObjectName(QStringLiteral("addCustomButton"));
    auto* remove = new QPushButton(page);
    remove->setObjectName(QStringLiteral("removeCustomButton"));
    customRow->addWidget(edit, 1);
    customRow->addWidget(add);
    customRow->addWidget(remove);
    box->addLayout(customRow);
    translated([edit, add, remove] {
        edit->setPlaceholderText(tr("Add a custom extension, e.g. .conf"));
        add->setText(tr("Add"));
        remove->setText(tr("Remove selected"));
    });
    customEdit = edit;
    addButton = add;
    removeButton = remove;

    auto* defaultRow = new QHBoxLayout;
    auto* setDefault = new QPushButton(page);
    setDefault->setObjectName(QStringLiteral("setDefaultButton"));
    defaultRow->addWidget(setDefault);
    defaultRow->addStretch(1);
    box->addLayout(defaultRow);
    const QString platform = QString::fromStdString(backend.platformName());
    translated([setDefault, platform] { setDefault->setText(tr("Set as default in %1\u2026").arg(platform)); });
    setDefaultButton = setDefault;

    auto* notice = new QLabel(page);
    notice->setObjectName(QStringLiteral("noticeLabel"));
    notice->setWordWrap(true);
    noticeLabel = notice;
    lastError.clear();
    // The page may go before its widget: actions reaching the page check that
    // its watcher still lives.
    const QPointer<QObject> alive(receiver);
    translated([this, alive] {
        if (alive)
            updateNotice();
    });
    // On a language change the Custom title is set again and the Status column is rewritten
    // without touching ticks, so unapplied ticks survive.
    translated([this, alive] {
        if (!alive)
            return;
        if (tree && customGroup)
            customGroup->setText(0, tr("Custom"));
        refreshFromSystem(false);
    });

    // Without backend support the controls stay visible but disabled; refreshFromSystem and
    // systemAssociatedSet also return early in that case.
    if (!backend.isSupported()) {
        view->setEnabled(false);
        edit->setEnabled(false);
        add->setEnabled(false);
        remove->setEnabled(false);
        setDefault->setEnabled(false);
    }
    box->addWidget(notice);
    // The watcher is the context object, so once the page drops it these lambdas can no longer
    // reach the page through `this`.
    QObject::connect(add, &QPushButton::clicked, receiver, [this] { onAddCustom(); });
    QObject::connect(edit, &QLineEdit::returnPressed, receiver, [this] { onAddCustom(); });
    QObject::connect(remove, &QPushButton::clicked, receiver, [this] { onRemoveCustom(); });
    QObject::connect(setDefault, &QPushButton::clicked, receiver, [this] { onSetDefault(); });

    // The top-level window is watched because activation events go to windows; returning from the
    // desktop's own settings triggers a refresh.
    page->window()->installEventFilter(activationWatcher.get());

    buildTree();
    return page;
}

// Rebuilds the whole tree: category, then language (column 1 lists its extensions), then one leaf
// per extension, and last the Custom group from the stored list merged against the built-in set.
// Ticks are then read from the system.
void FileAssociationPage::buildTree()
{
    if (!tree)
        return;
    tree->clear();
    // tree->clear() has deleted the old Custom item, so the pointer must not outlive it.
    customGroup = nullptr;
    for (CatalogCategory const& category : builtinCatalog()) {
        QTreeWidgetItem* categoryItem = groupItem(catalogText(category.title));
        tree->addTopLevelItem(categoryItem);
        for (CatalogLanguage const& language : category.languages) {
            QTreeWidgetItem* languageItem = groupItem(catalogText(language.name));
            QStringList extensions;
            for (CatalogExtension const& extension : language.extensions)
                extensions << QString::fromStdString(extension.extension);
            languageItem->setText(1, extensions.join(QLatin1Char(' ')));
            categoryItem->addChild(languageItem);
            for (CatalogExtension const& extension : language.extensions) {
                QTreeWidgetItem* leaf = leafItem(extension.extension);
                leaf->setText(1, catalogText(extension.description));
                languageItem->addChild(leaf);
            }
        }
        categoryItem->setExpanded(false);
    }
    customGroup = groupItem(tr("Custom"));
    tree->addTopLevelItem(customGroup);

    std::set<std::string> builtIn;
    for (CatalogCategory const& category : builtinCatalog()) {
        for (CatalogLanguage const& language : category.languages) {
            for (CatalogExtension const& extension : language.extensions)
                builtIn.insert(extension.extension);
        }
    }
    for (std::string const& extension : mergeCustomExtensions(loadCustom(settings), builtIn))
        addCustomLeaf(extension);
    customGroup->setExpanded(true);
    refreshFromSystem(true);
    tree->resizeColumnToContents(0);
}

void FileAssociationPage::addCustomLeaf(std::string const& extension)
{
    // Nothing happens before the Custom group exists; a new leaf shows the status of a default
    // RowDisplay until the next refresh.
    if (customGroup == nullptr)
        return;
    QTreeWidgetItem* leaf = leafItem(extension);
    leaf->setText(2, statusText(RowDisplay{}));
    customGroup->addChild(leaf);
}

void FileAssociationPage::refreshFromSystem(bool updateChecks)
{
    // A refresh requested while `refreshing` is set, as during apply, is dropped rather than
    // queued.
    if (!tree || refreshing || !backend.isSupported())
        return;
    refreshing = true;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const std::string extension = extensionOf(item);
        if (extension.empty())
            continue;
        const RowDisplay row = rowDisplayFor(backend.queryStatus(appInfo, extension));
        // With updateChecks false only the Status column changes, keeping the user's unapplied
        // ticks; a leaf's new tick makes Qt recompute its parents.
        if (updateChecks)
            item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
        item->setText(2, statusText(row));
    }
    refreshing = false;
}

std::vector<std::string> FileAssociationPage::listedExtensions() const
{
    // One entry per leaf in tree order, built-in and custom alike.
    std::vector<std::string> listed;
    if (!tree)
        return listed;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        std::string extension = extensionOf(*it);
        if (!extension.empty())
            listed.push_back(std::move(extension));
    }
    return listed;
}

std::set<std::string> FileAssociationPage::checkedExtensions() const
{
    std::set<std::string> checked;
    if (!tree)
        return checked;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        std::string extension = extensionOf(*it);
        // Only fully checked leaves count; groups are skipped by their empty extension.
        if (!extension.empty() && (*it)->checkState(0) == Qt::Checked)
            checked.insert(std::move(extension));
    }
    return checked;
}

std::set<std::string> FileAssociationPage::systemAssociatedSet() const
{
    // Only extensions listed in the tree are queried, and any state other than NotRegistered
    // counts as associated.
    std::set<std::string> associated;
    if (!backend.isSupported())
        return associated;
    for (std::string const& extension : listedExtensions()) {
        if (backend.queryStatus(appInfo, extension).state != AssociationState::NotRegistered)
            associated.insert(extension);
    }
    return associated;
}

QTreeWidgetItem* FileAssociationPage::itemFor(std::string const& extension) const
{
    // Linear scan returning the first leaf whose extension matches; group rows never match a
    // non-empty extension.
    if (!tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (extensionOf(*it) == extension)
            return *it;
    }
    return nullptr;
}

void FileAssociationPage::onWindowActivated()
{
    if (!tree || refreshing || !backend.isSupported())
        return;
    // Ticks are re-read only when nothing is pending: ticked {.md,.txt} and system {.md,.txt} are
    // equal, so ticks follow outside changes; if .txt was unticked but not applied, {.md} differs
    // and only Status updates.
    refreshFromSystem(checkedExtensions() == systemAssociatedSet());
}

void FileAssociationPage::onAddCustom()
{
    if (!customEdit || !tree)
        return;
    const std::optional<std::string> extension = normalizeExtension(customEdit->text().toStdString());
    // An empty optional means normalizeExtension rejected the text; the edit keeps it so the user
    // can correct it.
    if (!extension) {
        QMessageBox::warning(tree->window(), tr("Invalid extension"),
                             tr("Enter a valid file extension, for example .conf"), QMessageBox::Ok);
        return;
    }
    // An extension already in the tree, built-in or custom, is ticked and scrolled to instead of
    // being added twice.
    if (QTreeWidgetItem* existing = itemFor(*extension)) {
        existing->setCheckState(0, Qt::Checked);
        tree->scrollToItem(existing);
    } else if (customGroup != nullptr) {
        addCustomLeaf(*extension);
        // addCustomLeaf appends, so the new leaf is the last child; nothing reaches the system
        // until apply.
        customGroup->child(customGroup->childCount() - 1)->setCheckState(0, Qt::Checked);
        customGroup->setExpanded(true);
    }
    customEdit->clear();
}

void FileAssociationPage::onRemoveCustom()
{
    if (!tree || customGroup == nullptr)
        return;
    // The selection list is taken before deleting; only Custom leaves go, and built-in rows and
    // groups are ignored.
    for (QTreeWidgetItem* item : tree->selectedItems()) {
        if (item->parent() == customGroup)
            delete item;
    }
}

void FileAssociationPage::onSetDefault()
{
    if (!setDefaultButton)
        return;
    // Pending ticks are applied first, so the desktop's defaults UI opens with this program
    // already registered for them.
    apply();
    const BackendResult opened = backend.openSystemDefaultsUi();
    if (!opened.ok && setDefaultButton)
        QMessageBox::warning(setDefaultButton->window(), tr("File Associations"),
                             QString::fromStdString(opened.message), QMessageBox::Ok);
    // Ticks are re-read afterwards to show whatever the desktop now reports.
    refreshFromSystem(true);
}

void FileAssociationPage::apply()
{
    if (!tree || refreshing)
        return;
    // Held for the whole apply so that refreshes, such as one from window activation during the
    // backend calls, are dropped.
    refreshing = true;
    const AssociationDiff changes = diff(systemAssociatedSet(), checkedExtensions());
    // Both results start as success, so a call skipped for having nothing to do, or for no
    // support, counts as no failure in applyReport.
    BackendResult registered{true, {}};
    BackendResult unregistered{true, {}};
    const bool anything = !changes.toRegister.empty() || !changes.toUnregister.empty();
    if (backend.isSupported() && anything) {
        // The wait cursor is shown only around the backend calls and is restored before any
        // logging or UI work.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!changes.toRegister.empty())
            registered = backend.registerExtensions(appInfo, changes.toRegister);
        if (!changes.toUnregister.empty())
            unregistered = backend.unregisterExtensions(appInfo, changes.toUnregister);
        QApplication::restoreOverrideCursor();
    }
    const BackendResult report = applyReport(registered, unregistered);
    // Kept for updateNotice; a successful apply clears an earlier refusal.
    lastError = report.ok ? std::string() : report.message;
    if (report.ok && anything) {
        // Two registrations and one removal log "File Associations: applied (+2 / -1)." followed
        // by any message from the registration.
        std::string line = "File Associations: applied (+" + std::to_string(changes.toRegister.size()) + " / -"
                           + std::to_string(changes.toUnregister.size()) + ").";
        if (!registered.message.empty())
            line += " " + registered.message;
        logger.log(plugin::LogLevel::Info, line);
    } else if (!report.ok) {
        logger.log(plugin::LogLevel::Warning, "File Associations: the system refused the change: " + report.message);
    }

    // The Custom leaves are saved in tree order even when no association changed, so added or
    // removed rows persist.
    std::vector<std::string> custom;
    if (customGroup != nullptr) {
        for (int i = 0; i < customGroup->childCount(); ++i) {
            std::string extension = extensionOf(customGroup->child(i));
            if (!extension.empty())
                custom.push_back(std::move(extension));
        }
    }
    saveCustom(settings, custom);
    settings.sync();
    // Cleared before the refresh, which would otherwise return at once; ticks are re-read to show
    // what the system accepted.
    refreshing = false;
    refreshFromSystem(true);
    updateNotice();
}

void FileAssociationPage::reset()
{
    // Unapplied ticks and unsaved Custom rows are discarded by rebuilding from the stored list and
    // the system.
    lastError.clear();
    buildTree();
    updateNotice();
}

void FileAssociationPage::updateNotice()
{
    if (!noticeLabel)
        return;
    // A refusal message wins over the platform notice until apply succeeds or reset runs.
    if (!lastError.empty())
        noticeLabel->setText(tr("The system refused the change: %1").arg(QString::fromStdString(lastError)));
    else
        noticeLabel->setText(platformNoticeText());
}

QString FileAssociationPage::platformNoticeText() const
{
    if (backend.isSupported())
        return tr("Ticking a type makes Tarnwick the default application for it.");
    return tr("Registering file associations is not supported on this platform yet.");
}

} // namespace ZOQ::fileassoc
