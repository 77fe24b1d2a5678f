#pragma once

#include <atomic>
#include <cstdint>

#include <QList>
#include <QMetaType>
#include <QString>

#include "plugin/SearchOptions.h"

namespace ZOQ::findinfiles {

// One search as the dialog makes it.
struct FindRequest {
    QString query;
    std::int32_t scope = 0; // 0 a folder on disk, 1 the open documents
    QString directory;
    QString filters; // wildcard list as typed, such as "*.cpp;*.h"
    bool recurse = true;
    plugin::SearchOptions options = defaultRequestOptions();

    static plugin::SearchOptions defaultRequestOptions()
    {
        plugin::SearchOptions options;
        options.wrapAround = true;
        return options;
    }
};

inline constexpr std::int32_t kScopeFolder = 0;
inline constexpr std::int32_t kScopeOpenDocuments = 1;

// One line that holds a match.
struct FileHit {
    QString path;                 // the file as the walk lists it, or an open document's label
    std::uint64_t documentId = 0; // the open document's id; 0 for a file on disk
    std::int32_t line = 0;        // 1-based
    std::int32_t column = 0;      // 1-based; UTF-16 units for a literal, UTF-8 bytes for a regular expression
    QString lineText;             // without its line end; shortened around the match for a very long line
    // Where the editor finds the match: 1-based byte column of the line's
    // UTF-8 text and the match's length in bytes (0 when not known).
    std::int32_t byteColumn = 0;
    std::int32_t byteLength = 0;
};

using FileHitList = QList<FileHit>;

// Batches a folder search has sent and the results panel has taken; the
// worker holds back while too many are in flight.
struct BatchFlow {
    std::atomic<std::int64_t> sent{0};
    std::atomic<std::int64_t> taken{0};
};

// Largest number of hits of one search.
inline constexpr int kMaxHits = 20000;
// Longest line text a hit keeps, in UTF-16 units.
inline constexpr int kMaxLineText = 1000;

void registerHitMetaType();

} // namespace ZOQ::findinfiles

Q_DECLARE_METATYPE(ZOQ::findinfiles::FileHit)
