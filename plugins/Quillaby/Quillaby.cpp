// Quillaby: the Edit › Comment commands. Line comments use the line token of
// the active file's type, block comments wrap the selection; the edits the
// comment engine computes go back one by one, from the last to the first.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "plugin/IPluginFactory.h"
#include "plugins/EditingCommandPlugin.h"
#include "plugins/Quillaby/engine/CommentEngine.h"
#include "plugins/Quillaby/engine/CommentSyntaxTable.h"
#include "shared/LineBreaks.h"

namespace {

using namespace ZOQ::plugin;
namespace comment = zoq::comment;

constexpr const char* kDescription = "Comment or uncomment the selected lines using the language's comment syntax.";

const char* const kNoDocument = QT_TRANSLATE_NOOP("Quillaby", "No active document.");
const char* const kNoLineSyntax = QT_TRANSLATE_NOOP("Quillaby", "No line comment syntax known for this file.");
const char* const kNoBlockSyntax = QT_TRANSLATE_NOOP("Quillaby", "No block comment syntax known for this file.");
const char* const kNeedsSelection = QT_TRANSLATE_NOOP("Quillaby", "Block comment requires a selection.");

using LineOperation = std::vector<comment::Edit> (*)(std::string_view, std::uint64_t, std::uint64_t,
                                                     comment::Syntax const&);
using BlockOperation = std::vector<comment::Edit> (*)(std::string_view, std::int64_t, std::int64_t,
                                                      comment::Syntax const&);

class Quillaby final : public zoq::editing::EditingCommandPlugin {
public:
    Quillaby()
        : EditingCommandPlugin("Quillaby", "Comment", "Edit/Comment")
    {
    }

    PluginInfo info() const override { return {"org.zoq.comment", "Comment", "1.0.1", "ZOQ", kDescription, 1, 0}; }

    bool initialize(IPluginContext& context) override
    {
        takeServices(context);
        ICommandRegistry& commands = context.commandRegistry();
        IMenuRegistry& menus = context.menuRegistry();
        // Ctrl+Q quits on Linux desktops, so the toggle takes the slash there.
        registerLineOp(commands, menus, "comment.toggle", "Toggle Single Line Comment", "Ctrl+/", &Quillaby::onToggle,
                       {{"macos", "Meta+Q"}});
        registerLineOp(commands, menus, "comment.line", "Single Line Comment", "Ctrl+K", &Quillaby::onCommentLine, {});
        registerLineOp(commands, menus, "comment.unline", "Single Line Uncomment", "Ctrl+Shift+K",
                       &Quillaby::onUncommentLine, {});
        addSeparator(menus);
        registerBlockOp(commands, menus, "comment.block", "Block Comment", "Ctrl+Shift+Q", &Quillaby::onBlockComment,
                        {{"macos", "Meta+Shift+Q"}});
        registerBlockOp(commands, menus, "comment.unblock", "Block Uncomment", "", &Quillaby::onBlockUncomment, {});
        logInitialised("Comment plugin initialised.");
        return true;
    }

private:
    using Handler = void (Quillaby::*)();

    void registerLineOp(ICommandRegistry& commands, IMenuRegistry& menus, const char* id, const char* title,
                        const char* shortcut, Handler handler, std::map<std::string, std::string> platformShortcuts)
    {
        addCommand(commands, menus, id, title, shortcut, std::move(platformShortcuts),
                   [this, handler] { (this->*handler)(); });
    }

    // The block commands register the same way.
    void registerBlockOp(ICommandRegistry& commands, IMenuRegistry& menus, const char* id, const char* title,
                         const char* shortcut, Handler handler, std::map<std::string, std::string> platformShortcuts)
    {
        registerLineOp(commands, menus, id, title, shortcut, handler, std::move(platformShortcuts));
    }

    void onToggle() { runLineCommand(&comment::toggleLineComment); }
    void onCommentLine() { runLineCommand(&comment::commentLines); }
    void onUncommentLine() { runLineCommand(&comment::uncommentLines); }
    void onBlockComment() { runBlockCommand(&comment::blockComment); }
    void onBlockUncomment() { runBlockCommand(&comment::blockUncomment); }

    // The syntax of the active document's file name; an untitled document
    // comments the C way whatever its language.
    comment::Syntax currentSyntax() const
    {
        if (!editor || editor->activeDocument() == 0)
            return comment::defaultSyntax();
        const std::optional<std::string> path = editor->filePath(editor->activeDocument());
        if (!path || path->empty())
            return comment::defaultSyntax();
        return comment::syntaxFor(*path);
    }

    void runLineCommand(LineOperation operation)
    {
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        if (doc == 0)
            return;
        const comment::Syntax syntax = currentSyntax();
        if (syntax.line.empty()) {
            warn(kNoLineSyntax);
            return;
        }
        const MatchRange selection = editor->selectionRange(doc);
        if (selection.start < 0 || selection.end < selection.start)
            return;
        // Read where the view holds it; the edits are computed before the
        // first of them changes the text. Only the lines the selection
        // touches are read: a caret line of a large document costs that line.
        const std::string_view whole = editor->textInPlace(doc);
        const auto from = static_cast<std::size_t>(std::min<std::int64_t>(selection.start, std::ssize(whole)));
        const auto to = static_cast<std::size_t>(std::min<std::int64_t>(selection.end, std::ssize(whole)));
        const std::size_t blockStart = lineStartAtOrBefore(whole, from);
        const std::string_view text = whole.substr(blockStart, lineEndAfter(whole, to) - blockStart);
        const auto [first, last] = comment::linesTouchedBy(text, static_cast<std::int64_t>(from - blockStart),
                                                           static_cast<std::int64_t>(to - blockStart));
        if (first < 0 || last < first)
            return;
        std::vector<comment::Edit> edits = operation(text, static_cast<std::uint64_t>(first),
                                                     static_cast<std::uint64_t>(last), syntax);
        for (comment::Edit& edit : edits) {
            edit.start += static_cast<std::int64_t>(blockStart);
            edit.end += static_cast<std::int64_t>(blockStart);
        }
        apply(doc, edits);
    }

    // The start of the line that holds the byte at `at` (a position between
    // the CR and the LF of a CR LF lies on the line that break ends).
    static std::size_t lineStartAtOrBefore(std::string_view text, std::size_t at)
    {
        if (at > 0 && ZOQ::lineBreakLengthAt(text, at - 1) == 2)
            --at;
        while (at > 0 && ZOQ::lineBreakLengthBefore(text, at) == 0)
            --at;
        return at;
    }

    // Just after the line break that ends the line holding `at`, or the end
    // of the text.
    static std::size_t lineEndAfter(std::string_view text, std::size_t at)
    {
        while (at < text.size() && ZOQ::lineBreakLengthAt(text, at) == 0)
            ++at;
        return at + ZOQ::lineBreakLengthAt(text, at);
    }

    void runBlockCommand(BlockOperation operation)
    {
        const std::uint64_t doc = activeDocumentOr(kNoDocument);
        if (doc == 0)
            return;
        const comment::Syntax syntax = currentSyntax();
        if (syntax.blockStart.empty() || syntax.blockEnd.empty()) {
            warn(kNoBlockSyntax);
            return;
        }
        const MatchRange selection = editor->selectionRange(doc);
        if (selection.start < 0 || selection.start >= selection.end) {
            warn(kNeedsSelection);
            return;
        }
        apply(doc, operation(editor->textInPlace(doc), selection.start, selection.end, syntax));
    }

    // From the back, so that the positions of the edits still to come stay
    // valid; a refused replacement does not stop the others. One command is
    // one undo step, however many lines it comments.
    void apply(std::uint64_t doc, std::vector<comment::Edit> const& edits)
    {
        if (edits.empty())
            return;
        editor->beginUndoGroup(doc);
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
            editor->replaceTarget(doc, {edit->start, edit->end}, edit->replacement, literal());
        editor->endUndoGroup(doc);
    }
};

} // namespace

class CommentFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Quillaby>(); }
};

#include "Quillaby.moc"
