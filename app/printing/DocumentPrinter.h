#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QRect>
#include <QString>

#include "editor/EditorViewTypes.h"

class QPrinter;

namespace ZOQ {
class IEditorView;
}

namespace ZOQ::print {

// No job is laid out beyond this many pages.
inline constexpr int kMaxPages = 100000;

// One print run.
struct Job {
    PrintOptions options{2, false, true, 0};
    QString header;
    QString footer;
    QString documentName; // $(NAME)
    QString filePath;     // $(FILE)
    std::int64_t rangeStart = 0;
    std::int64_t rangeEnd = -1; // negative: the end of the document
    int fromPage = 0;           // 1-based, inclusive; 0 = open
    int toPage = 0;
    QDateTime when; // invalid: now
    int maxPages = kMaxPages;
};

enum class PrintStatus : std::int32_t { Printed = 0, Cancelled = 1, RangeOutside = 2, Failed = 3 };

struct PrintResult {
    PrintStatus status = PrintStatus::Failed;
    int pagesPrinted = 0;
    int pageCount = 0; // pages of the whole range after pagination
    int copies = 1;    // copies made by repeating pages
    int sheets = 0;    // pages painted, copies included
    // Pagination stopped at Job::maxPages before the end of the range: the
    // rest of the range was not printed.
    bool truncated = false;
};

// Where each page of a job starts; what a preview keeps between its paints.
struct Pagination {
    std::vector<std::int64_t> starts;
    bool truncated = false;
};

// Asked once after pagination with the page count and whether the cap cut
// the range short; false cancels the job.
using Confirm = std::function<bool(int pageCount, bool truncated)>;

class DocumentPrinter {
public:
    // Lays the job's range out on the printer's pages and paints them with a
    // header and a footer band, honouring page range, copies and collation.
    static PrintResult print(IEditorView& view, QPrinter& printer, const Job& job, const Confirm& confirm = {});
};

// Prints a job again and again (the paints of one print preview), laying it
// out anew only when the page geometry or the job changed since the last paint.
class PreviewPrinter {
public:
    PrintResult print(IEditorView& view, QPrinter& printer, const Job& job);
    int paginationRuns() const { return runs; }

private:
    struct Key {
        QRect paintRect;
        int resolution = 0;
        QString header;
        QString footer;
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::uint32_t colourMode = 0;
        bool lineNumbers = false;
        bool wrap = false;
        std::int32_t magnification = 0;
        std::int64_t length = 0;
        int maxPages = 0;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key;
    Pagination pagination;
    int runs = 0;

    friend class DocumentPrinterRun;
};

} // namespace ZOQ::print
