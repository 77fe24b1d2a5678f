#pragma once

#include <cstdint>

#include <QList>
#include <QString>

#include "plugin/EditorTypes.h"
#include "plugins/Ferrobank/engine/FindTypes.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"

namespace ZOQ::plugin {
class IEditorService;
}

namespace ZOQ::findinfiles {

struct OpenDocumentSearchResult {
    QList<FileHit> hits;
    std::int32_t documentsSearched = 0;
};

// Searches every open document's text, in the window's order; a document
// without a file is labelled "Untitled", "Untitled-2", ... The text after the
// last line feed is a line too, even when empty. No limit is applied.
OpenDocumentSearchResult searchOpenDocuments(plugin::IEditorService& editor, LineMatcher const& matcher);

QString untitledLabel(int index);

// Line and column of the hit as 0-based editor values.
plugin::EditorPosition hitPosition(FileHit const& hit);

// Shows the hit: activates its open document or opens its file, and selects
// the match (places the caret when the match's extent is not known).
void openHit(plugin::IEditorService& editor, FileHit const& hit);

} // namespace ZOQ::findinfiles
