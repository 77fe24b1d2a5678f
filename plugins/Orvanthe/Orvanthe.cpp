/*
 * Wires the snippet engine into the host. initialize loads the shipped and user snippets into
 * store, registers the Tab expansion controller, the completion provider, the settings page and
 * the template command with its menu item, then logs the load problems once. The settings page
 * saves through saveUser, which updates store even when the file cannot be written. The command
 * runs newFromTemplate, which picks a template in a modal dialog and opens its expanded body as an
 * untitled document. release drops the registrations and clears the service pointers; shutdown and
 * the destructor both call it, so it can run twice.
 */
#include "plugins/Orvanthe/Orvanthe.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "plugins/Orvanthe/engine/SnippetEngine.h"
#include "plugins/Orvanthe/engine/UserSnippetFile.h"
#include "plugins/Orvanthe/page/SnippetsSettingsPage.h"
#include "shared/ResourceDir.h"

namespace ZOQ::snippets {

namespace {

// Shared by the command registration and the menu item in initialize; the menu entry reaches the
// command only through this id.
constexpr const char* kCommandId = "org.zoq.snippets.newFromTemplate";

QString tr(const char* text)
{
    return QCoreApplication::translate("Orvanthe", text);
}

std::string toUtf8(const std::filesystem::path& path)
{
    return path.string();
}

// Joins the name onto resourceDir(), e.g. "snippets" gives resourceDir() + "/snippets"; the
// shipped snippets and templates are read from there.
std::string resourceFolder(const char* name)
{
    return (resourceDir() + QLatin1Char('/') + QLatin1String(name)).toStdString();
}

// The template the user picks, or none when the dialog is cancelled.
std::optional<std::size_t> chooseTemplate(const std::vector<FileTemplate>& templates)
{
    // Held through a QPointer and deleted by hand below; the pointer goes null if something else
    // destroys the dialog while exec() runs its event loop.
    QPointer<QDialog> dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("snippets.templateDialog"));
    dialog->setWindowTitle(tr("New from Template"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(tr("Choose a template:"), dialog));
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("templateList"));
    for (const FileTemplate& fileTemplate : templates)
        list->addItem(QString::fromStdString(fileTemplate.name));
    list->setCurrentRow(0);
    layout->addWidget(list, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, &QDialog::accept);
    layout->addWidget(box);
    dialog->resize(420, 320);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // When the dialog was destroyed during exec(), its child list went with it, so the row must
    // not be read.
    if (!dialog)
        return std::nullopt;
    // Read before the delete below, because the list is a child of the dialog and dies with it;
    // the row indexes templates directly since the list was filled in the same order.
    const int row = list->currentRow();
    delete dialog.data();
    if (!accepted || row < 0)
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

} // namespace

Orvanthe::~Orvanthe()
{
    release();
}

plugin::PluginInfo Orvanthe::info() const
{
    return {"org.zoq.snippets",
            "Snippets",
            "1.0.1",
            "ZOQ",
            "Prefix-triggered text snippets with tab-stops and variables, plus file templates.",
            1,
            0};
}

bool Orvanthe::initialize(plugin::IPluginContext& context)
{
    logger = &context.logger();
    prompts = &context.promptService();
    // One list gathers problems from the shipped snippets, the user's snippets and both template
    // folders, so report logs them together at the end.
    std::vector<LoadProblem> problems;
    store.loadBundledDir(resourceFolder("snippets"), &problems);
    userDir = context.dataDir() / "snippets";
    store.loadUserDir(toUtf8(userDir), &problems);

    // controller and completionProvider keep references to store, which lives as long as this
    // object; each is registered right after it is made.
    controller = std::make_unique<SnippetController>(context.editorService(), store);
    expansionToken = context.snippetSessionService().registerExpansionProvider(*controller);
    completionProvider = std::make_unique<SnippetCompletionProvider>(store);
    completionToken = context.completionRegistry().registerProvider(*completionProvider);
    // The page reads the merged list through store.all() and saves through saveUser; both lambdas
    // capture this.
    pageToken = context.settingsRegistry().registerPage(std::make_unique<SnippetsSettingsPage>(
        [this] { return store.all(); }, [this](std::vector<Snippet> list) { return saveUser(std::move(list)); }));
    editor = &context.editorService();

    // Shipped templates come first and the user's are appended, so the dialog lists them in that
    // order.
    templates = loadTemplatesDir(resourceFolder("templates"), &problems);
    std::vector<FileTemplate> own = loadTemplatesDir(toUtf8(context.dataDir() / "templates"), &problems);
    templates.insert(templates.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    report(problems);

    plugin::CommandDescriptor command;
    command.id = kCommandId;
    command.title = "New from Template...";
    command.category = "File";
    commandToken = context.commandRegistry().registerCommand(command, [this] { newFromTemplate(); });
    menuToken = context.menuRegistry().addItem("File/New from Template...", kCommandId);

    logger->log(plugin::LogLevel::Info,
                "Snippets plugin initialised (" + std::to_string(store.all().size()) + " snippet(s) loaded).");
    return true;
}

void Orvanthe::shutdown()
{
    release();
}

void Orvanthe::release()
{
    // Tokens are reset ahead of the objects registered through them: completionToken before
    // completionProvider, expansionToken before controller.
    menuToken.reset();
    commandToken.reset();
    pageToken.reset();
    completionToken.reset();
    completionProvider.reset();
    expansionToken.reset();
    controller.reset();
    // The cleared pointers let newFromTemplate and saveUser notice a shut-down plug-in; report
    // does not check logger and is only called from initialize after it is set.
    logger = nullptr;
    editor = nullptr;
    prompts = nullptr;
}

void Orvanthe::report(const std::vector<LoadProblem>& problems)
{
    for (const LoadProblem& problem : problems)
        logger->log(plugin::LogLevel::Warning, "Snippets: skipped " + problem.path + ": " + problem.message + ".");
}

std::string Orvanthe::saveUser(std::vector<Snippet> list)
{
    // The file is written first, then store takes the list whatever the outcome.
    const UserFileSave saved = saveUserFile(toUtf8(userDir), list);
    // In effect at once, even when the file could not be written.
    store.setUser(std::move(list));
    if (!saved.keptCopy.empty() && logger)
        logger->log(plugin::LogLevel::Warning,
                    "Snippets: user.json was not a snippet file; its old content is kept in " + saved.keptCopy + ".");
    // An empty string tells the settings page's save callback that saving worked; any other return
    // is the same warning text passed to prompts.
    if (saved.outcome == UserFileSave::Outcome::Saved)
        return {};

    if (logger)
        logger->log(plugin::LogLevel::Warning, saved.outcome == UserFileSave::Outcome::OpenFailed
                                                   ? "Snippets: could not open user.json for writing."
                                                   : "Snippets: could not write user.json.");
    // The message names the full path of the user file and the reason saveUserFile gave.
    const std::string file = toUtf8(userDir / kUserFileName);
    const std::string message =
        tr("Your snippets could not be saved to %1: %2. They work until Tarnwick closes; apply them again once the "
           "folder can be written.")
            .arg(QString::fromStdString(file), QString::fromStdString(saved.reason))
            .toStdString();
    if (prompts)
        prompts->showWarning({"snippets.saveFailed", tr("Snippets").toStdString(), message});
    return message;
}

void Orvanthe::newFromTemplate()
{
    // editor is null before initialize sets it and after release, so this also covers a plug-in
    // that is not running.
    if (!editor || templates.empty()) {
        if (logger)
            logger->log(plugin::LogLevel::Info, "Snippets: no file templates found.");
        return;
    }
    const std::optional<std::size_t> chosen = chooseTemplate(templates);
    // The plug-in may have been shut down while the dialog ran.
    if (!chosen || !editor)
        return;
    const FileTemplate& fileTemplate = templates[*chosen];
    VariableValues values;
    // Templates get $FILENAME from the suggested name and no selection, so $SELECTION expands to
    // nothing; only the expanded text is used, not its fields or final caret.
    values.filename = fileTemplate.suggestedName;
    values.date = todayIsoDate();
    values.clipboard = editor->clipboardText();
    const ExpandedSnippet expanded = SnippetEngine::expand(fileTemplate.body, values);
    editor->createUntitled(expanded.text, fileTemplate.suggestedName);
}

} // namespace ZOQ::snippets

// Each call makes a fresh plug-in that the host still has to initialize.
std::unique_ptr<ZOQ::plugin::IPlugin> SnippetsFactory::create()
{
    return std::make_unique<ZOQ::snippets::Orvanthe>();
}
