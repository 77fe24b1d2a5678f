/*
 * Builds the Snippets settings page: a table of every snippet with Add, Edit and Remove buttons,
 * working on the page's own copies. reset splits what the loader returns into the editable user
 * list and the read-only others; the edit handlers change only the user list and set dirty; apply
 * hands the user list to the saver and keeps the page dirty while the save reports an error.
 * Widgets are held through QPointer and each handler checks them, because the host may destroy the
 * page widget while the page object lives on; rebuildTable redraws from the two lists after each
 * change.
 */
#include "plugins/Orvanthe/page/SnippetsSettingsPage.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "plugin/Retranslator.h"

namespace ZOQ::snippets {

namespace {

// All page texts are looked up under the "Orvanthe" translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("Orvanthe", text);
}

QString qt(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString scopesToText(const std::vector<std::string>& scopes)
{
    QStringList parts;
    for (const std::string& scope : scopes)
        parts << qt(scope);
    return parts.join(QStringLiteral(", "));
}

// Splits on commas and trims each piece, so " cpp, ,c " gives {"cpp", "c"}; an empty text gives no
// scopes, which scopeMatches treats as every language.
std::vector<std::string> scopesFromText(const QString& text)
{
    std::vector<std::string> scopes;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString scope = piece.trimmed();
        if (!scope.isEmpty())
            scopes.push_back(utf8(scope));
    }
    return scopes;
}

// User entries read "user", entries without a file name come from the shipped set, and the rest
// name their file as read-only.
QString sourceText(const StoredSnippet& stored)
{
    if (stored.isUser)
        return tr("user");
    if (stored.file.empty())
        return tr("bundled");
    return tr("%1 (read-only)").arg(qt(stored.file));
}

// A snippet without prefix or body is not kept by Add or Edit; the dialog's result is dropped.
bool usable(const Snippet& snippet)
{
    return !snippet.prefix.empty() && !snippet.body.empty();
}

} // namespace

SnippetsSettingsPage::SnippetsSettingsPage(Loader load, Saver save)
    : loader(std::move(load))
    , saver(std::move(save))
{
}

std::string SnippetsSettingsPage::category() const
{
    return "Snippets";
}

std::string SnippetsSettingsPage::title() const
{
    return "Snippets";
}

std::string SnippetsSettingsPage::scope() const
{
    return "plugins/org.zoq.snippets";
}

QWidget* SnippetsSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    // The retranslator reruns each added text lambda on a language change; each lambda is also run
    // once here so the widgets get their text now.
    plugin::Retranslator* retranslator = plugin::Retranslator::installOn(page);

    auto* help = new QLabel(page);
    help->setWordWrap(true);
    layout->addWidget(help);
    // Captured as a QPointer so a retranslation after the label is gone does nothing.
    auto helpText = [help = QPointer<QLabel>(help)] {
        if (help)
            help->setText(tr("Snippets expand a typed prefix when you press Tab; Tab/Shift+Tab then cycle the fields "
                             "and Esc finishes. Editing a bundled snippet creates your own copy, which takes "
                             "precedence."));
    };
    helpText();
    retranslator->add(helpText);

    table = new QTableWidget(0, 4, page);
    table->setObjectName(QStringLiteral("snippetTable"));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; every change goes through the edit dialog.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    layout->addWidget(table, 1);
    auto tableTexts = [this] {
        if (!table)
            return;
        table->setHorizontalHeaderLabels({tr("Prefix"), tr("Scope"), tr("Description"), tr("Source")});
        // Rebuilding on retranslation also redraws the Source column, whose texts are translated.
        rebuildTable();
    };
    tableTexts();
    retranslator->add(tableTexts);

    errorLabel = new QLabel(page);
    errorLabel->setObjectName(QStringLiteral("snippetSaveError"));
    errorLabel->setWordWrap(true);
    errorLabel->setStyleSheet(QStringLiteral("color: #c0392b;"));
    errorLabel->setVisible(false);
    layout->addWidget(errorLabel);

    auto* buttons = new QWidget(page);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto* add = new QPushButton(buttons);
    add->setObjectName(QStringLiteral("snippetAdd"));
    editButton = new QPushButton(buttons);
    editButton->setObjectName(QStringLiteral("snippetEdit"));
    removeButton = new QPushButton(buttons);
    removeButton->setObjectName(QStringLiteral("snippetRemove"));
    row->addWidget(add);
    row->addWidget(editButton);
    row->addWidget(removeButton);
    row->addStretch(1);
    layout->addWidget(buttons);
    // The edit and remove buttons are members reached through this, while add is not a member and
    // so is captured as its own QPointer.
    auto buttonTexts = [add = QPointer<QPushButton>(add), this] {
        if (add)
            add->setText(tr("Add..."));
        if (editButton)
            editButton->setText(tr("Edit..."));
        if (removeButton)
            removeButton->setText(tr("Remove"));
    };
    buttonTexts();
    retranslator->add(buttonTexts);

    // page is the connection context, so these connections end when the page widget is destroyed.
    QObject::connect(add, &QPushButton::clicked, page, [this] { onAdd(); });
    QObject::connect(editButton, &QPushButton::clicked, page, [this] { onEdit(); });
    QObject::connect(removeButton, &QPushButton::clicked, page, [this] { onRemove(); });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, page, [this] { onEdit(); });
    // Each change of current cell re-enables the buttons for the new row.
    QObject::connect(table, &QTableWidget::currentCellChanged, page, [this] { updateButtons(); });

    // Loads the lists after the table exists, so the first fill reaches it.
    reset();
    return page;
}

void SnippetsSettingsPage::reset()
{
    user.clear();
    others.clear();
    if (loader) {
        // Entries flagged isUser become the editable list; everything else keeps its source and
        // loader order in others.
        for (StoredSnippet& stored : loader()) {
            if (stored.isUser)
                user.push_back(std::move(stored.snippet));
            else
                others.push_back(std::move(stored));
        }
    }
    // After a failed save the loaded list is what the user applied, not what
    // is on disk: it stays to be saved.
    dirty = !saveError.empty();
    // Redrawing after a reload drops edits not yet applied; the current row index is kept when it
    // still exists.
    rebuildTable();
    showSaveError();
}

void SnippetsSettingsPage::apply()
{
    // Nothing is written when unchanged, and without a saver apply does nothing and the page stays
    // dirty.
    if (!dirty || !saver)
        return;
    // An empty return means saved; any other text stays in saveError and keeps the page dirty, so
    // the next reset also marks it unsaved.
    saveError = saver(user);
    dirty = !saveError.empty();
    showSaveError();
}

void SnippetsSettingsPage::showSaveError()
{
    if (!errorLabel)
        return;
    errorLabel->setText(qt(saveError));
    errorLabel->setVisible(!saveError.empty());
}

void SnippetsSettingsPage::rebuildTable()
{
    if (!table)
        return;
    // The selection is kept by index, so after a removal the same index selects the entry that
    // followed.
    const int current = table->currentRow();
    // User rows come first, then others, so a row below user.size() is an editable user entry;
    // onEdit, onRemove and updateButtons rely on this layout.
    table->setRowCount(static_cast<int>(user.size() + others.size()));
    auto fill = [this](int row, const Snippet& snippet, const QString& source) {
        const QString cells[] = {qt(snippet.prefix), scopesToText(snippet.scopes), qt(snippet.description), source};
        for (int column = 0; column < 4; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    };
    int row = 0;
    for (const Snippet& snippet : user)
        fill(row++, snippet, tr("user"));
    for (const StoredSnippet& stored : others)
        fill(row++, stored.snippet, sourceText(stored));
    table->resizeColumnsToContents();
    if (current >= 0 && current < table->rowCount())
        table->setCurrentCell(current, 0);
    updateButtons();
}

void SnippetsSettingsPage::updateButtons()
{
    const int row = selectedRow();
    if (editButton)
        editButton->setEnabled(row >= 0);
    if (removeButton)
        removeButton->setEnabled(row >= 0 && static_cast<std::size_t>(row) < user.size());
}

int SnippetsSettingsPage::selectedRow() const
{
    return table ? table->currentRow() : -1;
}

void SnippetsSettingsPage::onAdd()
{
    Snippet snippet;
    // Cancel, or an entry without prefix or body, adds nothing and leaves dirty as it was.
    if (!editSnippet(snippet) || !usable(snippet))
        return;
    user.push_back(std::move(snippet));
    dirty = true;
    rebuildTable();
}

void SnippetsSettingsPage::onEdit()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const auto index = static_cast<std::size_t>(row);
    // A user row is edited in place; a row of others is copied, edited and appended to the user
    // list, and the original stays in others, outranked by the copy only while the prefixes match.
    if (index < user.size()) {
        Snippet copy = user[index];
        if (!editSnippet(copy) || !usable(copy))
            return;
        user[index] = std::move(copy);
    } else if (index - user.size() < others.size()) {
        Snippet copy = others[index - user.size()].snippet;
        if (!editSnippet(copy) || !usable(copy))
            return;
        user.push_back(std::move(copy));
    } else {
        return;
    }
    dirty = true;
    rebuildTable();
}

void SnippetsSettingsPage::onRemove()
{
    const int row = selectedRow();
    // Rows of shipped snippets and of the read-only files cannot be removed.
    if (row < 0 || static_cast<std::size_t>(row) >= user.size())
        return;
    user.erase(user.begin() + row);
    dirty = true;
    rebuildTable();
}

bool SnippetsSettingsPage::editSnippet(Snippet& snippet)
{
    // On the heap and guarded: the host may destroy the page widget, and with
    // it the dialog, while the dialog runs.
    QPointer<QDialog> dialog = new QDialog(table);
    dialog->setObjectName(QStringLiteral("snippetEditDialog"));
    dialog->setWindowTitle(tr("Edit Snippet"));
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* prefix = new QLineEdit(qt(snippet.prefix), dialog);
    prefix->setObjectName(QStringLiteral("snippetPrefix"));
    auto* scopes = new QLineEdit(scopesToText(snippet.scopes), dialog);
    scopes->setObjectName(QStringLiteral("snippetScopes"));
    scopes->setPlaceholderText(tr("Comma-separated language ids; empty or * = all"));
    auto* description = new QLineEdit(qt(snippet.description), dialog);
    description->setObjectName(QStringLiteral("snippetDescription"));
    form->addRow(tr("Prefix:"), prefix);
    form->addRow(tr("Scope:"), scopes);
    form->addRow(tr("Description:"), description);

    auto* bodyLabel = new QLabel(tr("Body ($1..$9 fields, ${1:default}, $0 final caret; variables: $FILENAME, $DATE, "
                                    "$SELECTION, $CLIPBOARD):"),
                                 dialog);
    bodyLabel->setWordWrap(true);
    layout->addWidget(bodyLabel);
    auto* body = new QPlainTextEdit(qt(snippet.body), dialog);
    body->setObjectName(QStringLiteral("snippetBody"));
    // Tab is typed into the body instead of moving focus, since bodies may hold tabs.
    body->setTabChangesFocus(false);
    layout->addWidget(body, 1);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog->resize(560, 420);
    // exec runs a nested event loop, during which the page widget and so the dialog may be
    // destroyed.
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // If the dialog is gone its fields are gone too, so nothing is read and the snippet stays as
    // it was.
    if (!dialog)
        return false;
    if (accepted) {
        // Prefix and description are trimmed; the body is kept exactly as typed.
        snippet.prefix = utf8(prefix->text().trimmed());
        snippet.scopes = scopesFromText(scopes->text());
        snippet.description = utf8(description->text().trimmed());
        snippet.body = utf8(body->toPlainText());
    }
    // Deleted here rather than left to its parent, so each dialog is freed when it closes instead
    // of when the table goes.
    delete dialog.data();
    return accepted;
}

} // namespace ZOQ::snippets
