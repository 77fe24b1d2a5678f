/*
 * Builds the editor context menu's entries from the commands that contextMenuCommands allows for
 * the clicked document's read-only flag and server status. Each entry gets its command title,
 * translated when a function is given, followed by its shortcut text. Each entry's action calls
 * the matching manager action for the clicked document and position.
 */
#include "plugins/Ostrevane/status/LspContextMenu.h"

#include <utility>

#include "plugins/Ostrevane/status/LspCommands.h"

namespace ZOQ::lsp {

LspContextMenu::LspContextMenu(ILspDocumentActions& manager, plugin::IEditorService& editor, TextFunction translate,
                               TextFunction shortcutText)
    : manager_(manager)
    , editor_(editor)
    , translate_(std::move(translate))
    , shortcutText_(std::move(shortcutText))
{
}

std::vector<plugin::ContextMenuItem> LspContextMenu::contextMenuItems(const plugin::ContextMenuRequest& request)
{
    std::vector<plugin::ContextMenuItem> items;
    // A position in the margins is only the clicked line's start: no symbol.
    if (request.doc == 0 || request.inMargin)
        return items;
    ContextMenuFacts facts;
    facts.applicable = true;
    facts.readOnly = editor_.isReadOnly(request.doc);
    facts.status = manager_.statusForDocument(request.doc);

    // The actions capture the manager's address and plain copies of the document and position, so
    // they do not depend on this request or its facts. They do depend on the manager still
    // existing when they run.
    ILspDocumentActions* manager = &manager_;
    const std::uint64_t doc = request.doc;
    const std::int64_t position = request.position;
    for (LspCommand command : contextMenuCommands(facts)) {
        plugin::ContextMenuItem item;
        // Without a translate function the English title is used as it is.
        item.title = translate_ ? translate_(commandTitle(command)) : std::string(commandTitle(command));
        // The shortcut follows the title after a tab, and only when the function exists and
        // returns non-empty text.
        if (shortcutText_) {
            const std::string shortcut = shortcutText_(commandId(command));
            if (!shortcut.empty()) {
                item.title += '\t';
                item.title += shortcut;
            }
        }
        switch (command) {
        case LspCommand::GoToDefinition:
            item.action = [manager, doc, position] { manager->goToDefinitionAt(doc, position); };
            break;
        case LspCommand::FindReferences:
            item.action = [manager, doc, position] { manager->findReferencesAt(doc, position); };
            break;
        case LspCommand::Rename:
            item.action = [manager, doc, position] { manager->renameAt(doc, position); };
            break;
        case LspCommand::FormatDocument:
            // Formatting acts on the whole document, so the position is not captured.
            item.action = [manager, doc] { manager->formatDocument(doc); };
            break;
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace ZOQ::lsp
