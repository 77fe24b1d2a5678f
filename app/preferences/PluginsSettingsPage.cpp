/*
 * Builds the Plugins preferences page: a seven-column table of the plugins the host reports, with
 * Install and Uninstall buttons and a restart notice. createWidget builds the widgets, wires the
 * buttons and the selection to handlers, and calls reloadTable. reloadTable fills the rows from
 * host.discoveredPlugins() and stores each plugin's id, origin and pending-uninstall flag in
 * hidden roles on the column-0 item. onSelectionChanged, onUninstallClicked and apply read those
 * roles back. Install and uninstall call the host at once and reload the table, while checkbox
 * changes wait for apply.
 */
#include "preferences/PluginsSettingsPage.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include <QBrush>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "pluginhost/ActivationPlan.h"
#include "plugin/Retranslator.h"
#include "pluginhost/IPluginHost.h"
#include "prompts/PromptHelpers.h"

namespace ZOQ {

namespace {

using plugin_host::DiscoveredPluginInfo;
using plugin_host::PluginOrigin;

// Custom roles on the column-0 item. They must stay distinct from each other and from Qt's own
// roles below UserRole.
constexpr int idRole = Qt::UserRole;
constexpr int originRole = Qt::UserRole + 1;
constexpr int pendingRole = Qt::UserRole + 2;
// Must match the seven header labels in retranslate and the cells array in reloadTable.
constexpr int columnCount = 7;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString displayName(const DiscoveredPluginInfo& info)
{
    return text(info.name.empty() ? info.id : info.name);
}

bool isBlocked(const DiscoveredPluginInfo& info)
{
    // blockReason only counts for an enabled plugin, so a disabled plugin with a nonzero reason
    // shows as plainly disabled.
    return info.enabled && info.blockReason != 0;
}

// Splits at every dot and keeps empty pieces: "1..2" gives "1", "", "2", and "1." gives "1", "".
std::vector<std::string_view> versionParts(std::string_view version)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        // When no dot is left, the npos length takes the rest of the string.
        parts.push_back(version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

bool allDigits(std::string_view part)
{
    // An empty part is not numeric, so comparePart compares it as text.
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares numeric parts by value without converting them, so no length can overflow. It trims
// leading zeros, then the shorter string is smaller, and equal lengths fall through to text order.
// Example: "010" vs "9" trims to "10" vs "9", and length 2 > 1 gives 1.
int comparePart(std::string_view left, std::string_view right)
{
    if (allDigits(left) && allDigits(right)) {
        const auto trim = [](std::string_view digits) {
            const std::size_t first = digits.find_first_not_of('0');
            // An all-zero part keeps its last digit, so "000" becomes "0" and equals "0".
            return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
        };
        left = trim(left);
        right = trim(right);
        if (left.size() != right.size())
            return left.size() < right.size() ? -1 : 1;
    }
    // Mixed or non-numeric parts compare by character. Example: "10" vs "1a" gives -1, because '0'
    // sorts before 'a'.
    const int result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace

// Compares part by part and pads the shorter version with "0". So "1.2" equals "1.2.0", "1.02"
// equals "1.2", and "1.10" vs "1.9" gives 1.
int compareVersions(std::string_view left, std::string_view right)
{
    const std::vector<std::string_view> a = versionParts(left);
    const std::vector<std::string_view> b = versionParts(right);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string_view l = i < a.size() ? a[i] : std::string_view("0");
        const std::string_view r = i < b.size() ? b[i] : std::string_view("0");
        if (const int result = comparePart(l, r); result != 0)
            return result;
    }
    return 0;
}

QString pluginStatusText(const DiscoveredPluginInfo& info, const std::vector<DiscoveredPluginInfo>& all)
{
    // The checks run in priority order: pending removal, build, API and minor compatibility,
    // dependency blocks, then the plain enabled or disabled state. The first match wins.
    if (info.pendingUninstall)
        return PluginsSettingsPage::tr("Will be removed on restart");
    if (!info.buildCompatible)
        return PluginsSettingsPage::tr("Incompatible (Debug/Release mismatch)");
    if (!info.apiCompatible)
        return PluginsSettingsPage::tr("Incompatible (API mismatch)");
    if (!info.minorCompatible)
        return PluginsSettingsPage::tr("Needs a newer version of Tarnwick");
    if (isBlocked(info)) {
        // Starts from the blocker's raw id and swaps in the name of a discovered plugin with that
        // id. If several match, the last one wins.
        QString required = text(info.blockedBy);
        for (const DiscoveredPluginInfo& other : all) {
            if (other.id == info.blockedBy && !other.name.empty())
                required = text(other.name);
        }
        using plugin_host::detail::BlockReason;
        switch (static_cast<BlockReason>(info.blockReason)) {
        case BlockReason::NotInstalled:
            return PluginsSettingsPage::tr("Needs %1, which is not installed").arg(required);
        case BlockReason::RequirementDisabled:
            return PluginsSettingsPage::tr("Needs %1, which is disabled").arg(required);
        case BlockReason::RequirementNotLoaded:
            return PluginsSettingsPage::tr("Needs %1, which did not load").arg(required);
        case BlockReason::DependencyCycle:
            return PluginsSettingsPage::tr("Needs %1, which needs this plugin in turn").arg(required);
        }
        // Reached only when blockReason is none of the four named cases, giving an empty status.
        return {};
    }
    // active tells whether the plugin runs in this session, so an enabled but inactive plugin is
    // labelled as loading on restart.
    if (info.enabled)
        return info.active ? PluginsSettingsPage::tr("Enabled") : PluginsSettingsPage::tr("Enabled (loads on restart)");
    if (info.quarantineReason.empty())
        return info.active ? PluginsSettingsPage::tr("Disabled (active until restart)")
                           : PluginsSettingsPage::tr("Disabled");
    // A non-empty quarantine reason changes the label, but only the date is shown.
    return PluginsSettingsPage::tr("Disabled after a crash on %1").arg(text(info.quarantineDate));
}

PluginsSettingsPage::PluginsSettingsPage(plugin_host::IPluginHost& pluginHost, PromptFactory prompts)
    : host(pluginHost)
    , promptSource(std::make_unique<prompt::ProviderSource>(std::move(prompts)))
{
}

PluginsSettingsPage::~PluginsSettingsPage() = default;

std::string PluginsSettingsPage::category() const
{
    return "Plugins";
}

std::string PluginsSettingsPage::title() const
{
    return "Plugins";
}

std::string PluginsSettingsPage::scope() const
{
    // An empty scope, since apply writes enable state through the host.
    return {};
}

QTableWidget* PluginsSettingsPage::table() const
{
    return tableWidget;
}

QPushButton* PluginsSettingsPage::installButton() const
{
    return install;
}

QPushButton* PluginsSettingsPage::uninstallButton() const
{
    return uninstall;
}

bool PluginsSettingsPage::askYesNo(const char* id, const QString& title, const QString& body)
{
    return prompt::confirm(*promptSource->get(), page, id, title, body);
}

void PluginsSettingsPage::tell(const char* id, bool warning, const QString& title, const QString& body)
{
    prompt::notify(*promptSource->get(), page, id, warning ? prompt::Kind::Warning : prompt::Kind::Information, title,
                   body);
}

QWidget* PluginsSettingsPage::createWidget(QWidget* parent)
{
    // Each call builds a new widget tree and overwrites the member pointers, so the handlers act
    // on the latest widgets.
    page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    tableWidget = new QTableWidget(0, columnCount, page);
    tableWidget->verticalHeader()->setVisible(false);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // No text editing; only the column-0 checkbox can change, through its user-checkable flag.
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setTextElideMode(Qt::ElideRight);
    tableWidget->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(tableWidget, 1);

    auto* buttons = new QHBoxLayout;
    install = new QPushButton(page);
    install->setObjectName(QStringLiteral("pluginInstall"));
    uninstall = new QPushButton(page);
    uninstall->setObjectName(QStringLiteral("pluginUninstall"));
    // Starts disabled; onSelectionChanged enables it when a user-installed row is selected.
    uninstall->setEnabled(false);
    buttons->addWidget(install);
    buttons->addWidget(uninstall);
    buttons->addStretch();
    layout->addLayout(buttons);
    notice = new QLabel(page);
    notice->setWordWrap(true);
    layout->addWidget(notice);

    // The connections use page as context, so they end when the page widget is destroyed, and
    // these lambdas capturing this stop running.
    QObject::connect(install, &QPushButton::clicked, page, [this] { onInstallClicked(); });
    QObject::connect(uninstall, &QPushButton::clicked, page, [this] { onUninstallClicked(); });
    QObject::connect(tableWidget, &QTableWidget::itemSelectionChanged, page, [this] { onSelectionChanged(); });
    // Registers retranslate on a Retranslator installed on page, then applies the current texts
    // once before the first fill.
    plugin::Retranslator::installOn(page)->add([this] { retranslate(); });
    retranslate();
    reloadTable();
    return page;
}

void PluginsSettingsPage::retranslate()
{
    if (tableWidget)
        tableWidget->setHorizontalHeaderLabels(
            {tr("Enabled"), tr("Name"), tr("Description"), tr("Version"), tr("Type"), tr("Permissions"), tr("Status")});
    if (install)
        install->setText(tr("Install Plugin..."));
    if (notice)
        notice->setText(tr("Enabling, disabling, installing or uninstalling a plugin takes effect after you "
                           "restart the editor."));
    // Relabels the uninstall button, whose text depends on the selected row.
    onSelectionChanged();
}

void PluginsSettingsPage::reloadTable()
{
    if (!tableWidget)
        return;
    // Takes one snapshot, so the rows and the blocker-name lookups in pluginStatusText see the
    // same list.
    const std::vector<DiscoveredPluginInfo> plugins = host.discoveredPlugins();
    // clearContents deletes the old items but keeps the header labels set by retranslate.
    tableWidget->clearContents();
    tableWidget->setRowCount(static_cast<int>(plugins.size()));
    const QBrush greyed = tableWidget->palette().brush(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < static_cast<int>(plugins.size()); ++row) {
        const DiscoveredPluginInfo& info = plugins[static_cast<std::size_t>(row)];
        auto* enabled = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        // Without ItemIsEnabled the checkbox cannot be toggled, so plugins that fail the build or
        // API check keep their state. Minor-incompatible or blocked plugins can still be toggled.
        if (info.buildCompatible && info.apiCompatible)
            flags |= Qt::ItemIsEnabled;
        enabled->setFlags(flags);
        enabled->setCheckState(info.enabled ? Qt::Checked : Qt::Unchecked);
        // Hidden data lives only on column 0, which is why the handlers map any selected cell to
        // column 0 of its row.
        enabled->setData(idRole, text(info.id));
        enabled->setData(originRole, static_cast<int>(info.origin));
        enabled->setData(pendingRole, info.pendingUninstall);
        const QString permissions = [&] {
            QStringList list;
            for (const std::string& permission : info.permissions)
                list.append(text(permission));
            return list.join(QStringLiteral(", "));
        }();
        // The order must follow the headers: Enabled, Name, Description, Version, Type,
        // Permissions, Status.
        const std::array<QTableWidgetItem*, columnCount> cells{
            enabled,
            new QTableWidgetItem(displayName(info)),
            new QTableWidgetItem(text(info.description)),
            new QTableWidgetItem(text(info.version)),
            new QTableWidgetItem(info.origin == PluginOrigin::User ? tr("User") : tr("Built-in")),
            new QTableWidgetItem(permissions),
            new QTableWidgetItem(pluginStatusText(info, plugins)),
        };
        // Description and permissions get tooltips because ElideRight can cut them off.
        cells[2]->setToolTip(cells[2]->text());
        cells[5]->setToolTip(permissions);
        // Greys rows that cannot load as set. A pending uninstall alone does not grey a row.
        const bool grey = !info.buildCompatible || !info.apiCompatible || !info.minorCompatible || isBlocked(info);
        for (int column = 0; column < columnCount; ++column) {
            if (grey)
                cells[static_cast<std::size_t>(column)]->setForeground(greyed);
            tableWidget->setItem(row, column, cells[static_cast<std::size_t>(column)]);
        }
    }
    QHeaderView* header = tableWidget->horizontalHeader();
    for (int column = 0; column < columnCount; ++column)
        header->setSectionResizeMode(column, column == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Updates the uninstall button for the rebuilt rows.
    onSelectionChanged();
}

void PluginsSettingsPage::reset()
{
    // Drops unapplied checkbox changes by rebuilding from the host's state.
    reloadTable();
}

void PluginsSettingsPage::apply()
{
    if (!tableWidget)
        return;
    bool changed = false;
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        const QTableWidgetItem* item = tableWidget->item(row, 0);
        if (!item)
            continue;
        const std::string id = item->data(idRole).toString().toStdString();
        const bool checked = item->checkState() == Qt::Checked;
        // Writes only rows whose checkbox differs from the host, so the restart notice appears
        // only when something changed.
        if (host.isPluginEnabled(id) != checked) {
            host.setPluginEnabled(id, checked);
            changed = true;
        }
    }
    if (changed)
        tell("pluginsChanged", false, tr("Plugins"),
             tr("Your plugin changes have been saved. Restart the editor for them to take effect."));
}

void PluginsSettingsPage::onSelectionChanged()
{
    if (!tableWidget || !uninstall)
        return;
    const QList<QTableWidgetItem*> selected = tableWidget->selectedItems();
    // With single selection, any selected cell belongs to the one selected row; its column-0 item
    // holds the data.
    const QTableWidgetItem* item = selected.isEmpty() ? nullptr : tableWidget->item(selected.first()->row(), 0);
    if (!item) {
        uninstall->setEnabled(false);
        uninstall->setText(tr("Uninstall"));
        return;
    }
    // Only user-installed plugins can be uninstalled; built-in rows leave the button disabled.
    uninstall->setEnabled(item->data(originRole).toInt() == static_cast<int>(PluginOrigin::User));
    uninstall->setText(item->data(pendingRole).toBool() ? tr("Cancel Uninstall") : tr("Uninstall"));
}

void PluginsSettingsPage::onUninstallClicked()
{
    if (!tableWidget)
        return;
    const QList<QTableWidgetItem*> selected = tableWidget->selectedItems();
    const QTableWidgetItem* item = selected.isEmpty() ? nullptr : tableWidget->item(selected.first()->row(), 0);
    if (!item)
        return;
    const QString id = item->data(idRole).toString();
    // A pending removal shows "Cancel Uninstall", and a click undoes it without asking.
    if (item->data(pendingRole).toBool()) {
        host.cancelUninstall(id.toStdString());
        reloadTable();
        return;
    }
    if (askYesNo("uninstallPlugin", tr("Uninstall Plugin"), tr("Remove '%1' on the next restart?").arg(id))) {
        host.requestUninstall(id.toStdString());
        reloadTable();
    }
}

void PluginsSettingsPage::onInstallClicked()
{
    if (!tableWidget)
        return;
    prompt::OpenRequest request;
    request.id = "installPlugin";
    request.caption = tr("Install Plugin");
    request.filter = tr("Plugin packages (*.zip *.zoqplugin);;All files (*)");
    const QStringList chosen = promptSource->get()->askOpenPaths(page, request);
    // A cancelled dialog gives an empty list; only the first path is used.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const std::filesystem::path path = chosen.first().toStdString();

    // Inspects the package before installing, so an invalid one is reported without touching the
    // installed plugins.
    const plugin_host::PluginPackageInfo package = host.inspectPackage(path);
    if (!package.ok) {
        tell("installPluginInvalid", true, tr("Install Plugin"),
             tr("This package cannot be installed:\n%1").arg(text(package.error)));
        return;
    }
    // Looks for an installed plugin with the package's id. A built-in one blocks the install. A
    // user one needs confirmation, with a note when the package is older, e.g. package "1.9" vs
    // installed "1.10". The first match ends the loop.
    for (const DiscoveredPluginInfo& info : host.discoveredPlugins()) {
        if (info.id != package.id)
            continue;
        if (info.origin != PluginOrigin::User) {
            tell("installPluginBuiltIn", true, tr("Install Plugin"),
                 tr("A built-in plugin with id '%1' already exists and cannot be replaced.").arg(text(package.id)));
            return;
        }
        QString question = tr("Version %1 of '%2' is already installed. Replace it with version %3?")
                               .arg(text(info.version), displayName(info), text(package.version));
        if (compareVersions(package.version, info.version) < 0)
            question += QStringLiteral("\n\n") + tr("Note: the package is an older version than the one installed.");
        if (!askYesNo("replacePlugin", tr("Replace Plugin"), question))
            return;
        break;
    }

    const plugin_host::PluginInstallResult result = host.installPlugin(path);
    if (result.ok) {
        // The "Updated" wording needs both replacedExisting and a known previous version;
        // otherwise the plain install message is used.
        QString message = result.replacedExisting && !result.previousVersion.empty()
                              ? tr("Updated '%1' from version %2 to %3.")
                                    .arg(text(result.id), text(result.previousVersion), text(result.version))
                              : tr("Installed '%1' version %2.").arg(text(result.id), text(result.version));
        message += QLatin1Char(' ')
                   + (result.appliesOnRestart ? tr("The update will be applied when you restart the editor.")
                                              : tr("It will be available after you restart the editor."));
        tell("installPluginDone", false, tr("Install Plugin"), message);
    } else {
        tell("installPluginFailed", true, tr("Install Plugin"),
             tr("Could not install the plugin:\n%1").arg(text(result.error)));
    }
    // Reloads after success or failure, so the table shows the host's current list.
    reloadTable();
}

} // namespace ZOQ
