/*
 * A non-modal dialog that shows a header, a command, a note and a log, each part hidden while its
 * text is empty. A Copy button copies the command and the log, and its tooltip and enabled state
 * follow which of the two have text. When finished, the dialog writes its size to settings under
 * the given key and deletes itself. showRemembered reads that size back before showing it.
 */
#include "plugins/Ostrevane/ui/LspLogDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>

namespace ZOQ::lsp {

namespace {

QString lspTr(const char* text)
{
    return QCoreApplication::translate("Ostrevane", text);
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    // Labels start hidden; setLabel shows one only when it is given text.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->hide();
    return label;
}

QPlainTextEdit* makeCodeBox(QWidget* parent, const char* name)
{
    // Code boxes are read-only, use the system's fixed-pitch font and can be selected by mouse and
    // keyboard; they also start hidden.
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setFrameShape(QFrame::StyledPanel);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->hide();
    return box;
}

void setLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

LspLogDialog::LspLogDialog(plugin::ISettings* settings, std::string sizeKey, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
    , sizeKey_(std::move(sizeKey))
{
    setSizeGripEnabled(true);
    layout_ = new QVBoxLayout(this);
    header_ = makeLabel(this, "logHeader");
    commandCaption_ = makeLabel(this, "logCommandCaption");
    commandBox_ = makeCodeBox(this, "logCommand");
    note_ = makeLabel(this, "logNote");
    logBox_ = makeCodeBox(this, "logText");

    // The command box wraps at its width and is fixed at three lines: three times the line spacing
    // plus frame and document margin on each side. Example: 16 px spacing, a 1 px frame and a 4 px
    // margin give 48 + 10 = 58 px.
    commandBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const QFontMetrics metrics(commandBox_->font());
    const int margin = static_cast<int>(commandBox_->document()->documentMargin());
    commandBox_->setFixedHeight(3 * metrics.lineSpacing() + 2 * (commandBox_->frameWidth() + margin));
    // The log is not wrapped, so long lines keep their shape and scroll sideways.
    logBox_->setLineWrapMode(QPlainTextEdit::NoWrap);

    layout_->addWidget(header_);
    layout_->addWidget(commandCaption_);
    layout_->addWidget(commandBox_);
    layout_->addWidget(note_);
    layout_->addWidget(logBox_);
    // The trailing stretch takes the spare height while there is no log, which keeps the visible
    // parts at the top. Its index is kept for setLogText.
    layout_->addStretch(1);
    stretchIndex_ = layout_->count() - 1;

    auto* buttons = new QDialogButtonBox(this);
    copyButton_ = buttons->addButton(lspTr("Copy"), QDialogButtonBox::ActionRole);
    copyButton_->setObjectName(QStringLiteral("logCopy"));
    QPushButton* close = buttons->addButton(lspTr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("logClose"));
    close->setDefault(true);
    layout_->addWidget(buttons);

    // Copy puts whatever copyPayload returns at the moment of the click on the system clipboard.
    connect(copyButton_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(copyPayload()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every way of closing ends here. The size is saved before deleteLater, so the dialog must be
    // created with new and must not be used once it has finished.
    connect(this, &QDialog::finished, this, [this] {
        rememberSize();
        deleteLater();
    });
    // Both boxes are still empty here, so Copy starts disabled with the log tooltip.
    updateCopyAffordance();
}

LspLogDialog::~LspLogDialog() = default;

void LspLogDialog::setHeaderText(const QString& text)
{
    setLabel(header_, text);
}

void LspLogDialog::setCommandCaption(const QString& text)
{
    setLabel(commandCaption_, text);
}

void LspLogDialog::setCommand(const QString& text)
{
    commandBox_->setPlainText(text);
    commandBox_->setVisible(!text.isEmpty());
    updateCopyAffordance();
}

void LspLogDialog::setNoteText(const QString& text)
{
    setLabel(note_, text);
}

void LspLogDialog::setLogText(const QString& text)
{
    logBox_->setPlainText(text);
    const bool hasLog = !text.isEmpty();
    logBox_->setVisible(hasLog);
    // With a log, the log box takes the spare height and the trailing stretch none. Without one
    // the stretch takes it, so the hidden log leaves no gap.
    layout_->setStretch(layout_->indexOf(logBox_), hasLog ? 1 : 0);
    layout_->setStretch(stretchIndex_, hasLog ? 0 : 1);
    updateCopyAffordance();
}

QString LspLogDialog::copyPayload() const
{
    const QString command = commandBox_->toPlainText();
    const QString log = logBox_->toPlainText();
    if (!command.isEmpty() && !log.isEmpty())
        return command + QStringLiteral("\n\n") + log;
    return command.isEmpty() ? log : command;
}

void LspLogDialog::updateCopyAffordance()
{
    const bool hasCommand = !commandBox_->toPlainText().isEmpty();
    const bool hasLog = !logBox_->toPlainText().isEmpty();
    if (hasCommand && hasLog)
        copyButton_->setToolTip(lspTr("Copy the command and the log to the clipboard"));
    else if (hasCommand)
        copyButton_->setToolTip(lspTr("Copy the command to the clipboard"));
    else
        copyButton_->setToolTip(lspTr("Copy the log to the clipboard"));
    copyButton_->setEnabled(hasCommand || hasLog);
}

void LspLogDialog::showRemembered()
{
    // The dialog is made non-modal, so the rest of the application stays usable while it is open.
    setModal(false);
    bool sized = false;
    if (settings_ && !sizeKey_.empty()) {
        // The stored size has the form width x height, as rememberSize writes it. A missing
        // setting, a wrong number of parts, a non-numeric part or a size under the minimum falls
        // back to a computed size.
        const QStringList parts =
            QString::fromStdString(settings_->getString(sizeKey_, std::string_view())).split(QLatin1Char('x'));
        if (parts.size() == 2) {
            bool widthOk = false;
            bool heightOk = false;
            const int width = parts[0].toInt(&widthOk, 10);
            const int height = parts[1].toInt(&heightOk, 10);
            if (widthOk && heightOk && width >= kMinRememberedWidth && height >= kMinRememberedHeight) {
                resize(width, height);
                sized = true;
            }
        }
    }
    if (!sized) {
        // Fallback: the natural size, grown to at least 760 by 460 when there is a log, otherwise
        // widened to at least 620.
        adjustSize();
        QSize size = sizeHint();
        if (!logBox_->toPlainText().isEmpty())
            size = size.expandedTo(QSize(760, 460));
        else
            size.setWidth(std::max(size.width(), 620));
        resize(size);
    }
    show();
    // Raising and activating bring the dialog to the front even when another window has the focus.
    raise();
    activateWindow();
}

void LspLogDialog::rememberSize()
{
    if (!settings_ || sizeKey_.empty())
        return;
    // Example: a dialog 800 wide and 500 high stores "800x500".
    settings_->setString(sizeKey_, std::to_string(width()) + "x" + std::to_string(height()));
}

} // namespace ZOQ::lsp
