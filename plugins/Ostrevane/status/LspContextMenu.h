#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plugin/IContextMenuRegistry.h"
#include "plugin/IEditorService.h"
#include "plugins/Ostrevane/status/LspDocumentActions.h"

namespace ZOQ::lsp {

// The editor context menu's language server entries for the document and
// position clicked: those of Go to Definition, Find References, Rename Symbol
// and Format Document that the document's server can run now.
class LspContextMenu final : public plugin::IContextMenuProvider {
public:
    // Both return UTF-8; either may be empty. `translate` turns an English
    // title into the user's language, `shortcutText` gives a command id's
    // current shortcut as text (empty for none).
    using TextFunction = std::function<std::string(const char*)>;

    LspContextMenu(ILspDocumentActions& manager, plugin::IEditorService& editor, TextFunction translate,
                   TextFunction shortcutText);

    // Nothing for no document and for a click in the margins.
    std::vector<plugin::ContextMenuItem> contextMenuItems(const plugin::ContextMenuRequest& request) override;

private:
    ILspDocumentActions& manager_;
    plugin::IEditorService& editor_;
    TextFunction translate_;
    TextFunction shortcutText_;
};

} // namespace ZOQ::lsp
