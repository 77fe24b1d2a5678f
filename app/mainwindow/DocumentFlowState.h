#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <QString>

#include "documents/DocumentStatus.h"
#include "documents/TailDecoder.h"

namespace ZOQ {

// What the document flows of the main window keep between calls.
struct DocumentFlowState {
    // Edits of the active document not yet reported to plug-ins, summed since
    // the last caret update; edits that keep the length are seen only here.
    struct PendingEdit {
        std::uint64_t document = 0;
        std::int64_t position = -1;
        std::int64_t added = 0;
        std::int64_t removed = 0;
    };
    PendingEdit pendingEdit;
    // Edits of documents that are not active (a plug-in changing another
    // document, a reload), summed until the one TextChanged queued for each.
    std::map<std::uint64_t, PendingEdit> backgroundEdits;
    // Followed documents: the decoder that carries a split character to the next chunk.
    std::map<std::uint64_t, std::unique_ptr<TailDecoder>> tailDecoders;
    DocumentStatusFields statusFields;
    QString lastStatusMessage;
    // Expires with the window's private state: a page destroyed after that is not looked up.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace ZOQ
