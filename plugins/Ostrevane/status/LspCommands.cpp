/*
 * Maps each command to its id, title and menu prefix through one static table indexed by the
 * enumeration value. It also decides from a document's server status which commands may run. The
 * context menu's list builds on that check, leaving out the two text-changing commands on a
 * read-only document.
 */
#include "plugins/Ostrevane/status/LspCommands.h"

#include <iterator>

namespace ZOQ::lsp {

namespace {

struct CommandRow {
    const char* id;
    const char* title;
    const char* menuPrefix;
};

const CommandRow* rowOf(LspCommand command)
{
    static constexpr CommandRow kRows[] = {
        {"org.zoq.lsp.goToDefinition", "Go to Definition", "Search/Code Navigation/"},
        {"org.zoq.lsp.findReferences", "Find References", "Search/Code Navigation/"},
        {"org.zoq.lsp.formatDocument", "Format Document", "Edit/"},
        {"org.zoq.lsp.rename", "Rename Symbol", "Edit/"},
    };
    // The rows follow the enumeration values 0 to 3, so the value is the row index. A cast value
    // outside that range gets null, which the three getters turn into empty text.
    const auto index = static_cast<std::int32_t>(command);
    if (index < 0 || index >= std::int32_t(std::size(kRows)))
        return nullptr;
    return &kRows[index];
}

} // namespace

const char* commandId(LspCommand command)
{
    const CommandRow* row = rowOf(command);
    return row ? row->id : "";
}

const char* commandTitle(LspCommand command)
{
    const CommandRow* row = rowOf(command);
    return row ? row->title : "";
}

std::string commandMenuPath(LspCommand command)
{
    const CommandRow* row = rowOf(command);
    return row ? std::string(row->menuPrefix) + row->title : std::string();
}

bool commandEnabled(LspCommand command, const DocumentServerStatus& status)
{
    if (!status.tracked || status.state != ServerState::Ready)
        return false;
    const ServerCapabilities& caps = status.capabilities;
    // Stays null for a command value the switch does not list, and such a command counts as
    // enabled once the server is ready.
    const std::optional<bool>* capability = nullptr;
    switch (command) {
    case LspCommand::GoToDefinition:
        capability = &caps.definition;
        break;
    case LspCommand::FindReferences:
        capability = &caps.references;
        break;
    case LspCommand::FormatDocument:
        capability = &caps.formatting;
        break;
    case LspCommand::Rename:
        capability = &caps.rename;
        break;
    }
    // An empty optional, a capability the server never mentioned, keeps the command; only an
    // explicit false turns it off.
    return !capability || capability->value_or(true);
}

std::vector<LspCommand> contextMenuCommands(const ContextMenuFacts& facts)
{
    std::vector<LspCommand> commands;
    if (!facts.applicable)
        return commands;
    // This list fixes the menu order, which differs from the enumeration's order: Rename comes
    // before Format Document.
    for (LspCommand command :
         {LspCommand::GoToDefinition, LspCommand::FindReferences, LspCommand::Rename, LspCommand::FormatDocument}) {
        const bool changesText = command == LspCommand::Rename || command == LspCommand::FormatDocument;
        if (commandEnabled(command, facts.status) && !(changesText && facts.readOnly))
            commands.push_back(command);
    }
    return commands;
}

bool selectionNamesTarget(std::int64_t selectionStart, std::int64_t selectionEnd, std::int64_t offset)
{
    // Example: selection [4, 9] with offset 9 counts, since the end is included. A start of -1, or
    // a start equal to the end, is no selection.
    return selectionStart >= 0 && selectionStart < selectionEnd && offset >= selectionStart && offset <= selectionEnd;
}

} // namespace ZOQ::lsp
