/*
 * Runs one folder comparison on the comparison thread. It pairs the two trees, settles each file
 * pair's equality, and stores the tree in the shared job unless the job was cancelled. Running out
 * of memory at any stage leaves the job with no result and outOfMemory set. Either way the worker
 * emits finished, which lets the thread quit and the GUI thread read the job.
 */
#include "plugins/Gannetholm/FolderCompareWorker.h"

#include <new>
#include <utility>

#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/GlobFilter.h"
#include "plugins/Gannetholm/engine/TreePairing.h"

namespace ZOQ::foldercompare {

FolderCompareWorker::FolderCompareWorker(QString leftRoot, QString rightRoot, PathCase nameCase,
                                         EqualityOptions equalityOptions, std::shared_ptr<ScanJob> scanJob)
    : left(std::move(leftRoot))
    , right(std::move(rightRoot))
    , pathCase(nameCase)
    , options(equalityOptions)
    , job(std::move(scanJob))
{
}

void FolderCompareWorker::run()
{
    const std::string leftPath = left.toUtf8().toStdString();
    const std::string rightPath = right.toUtf8().toStdString();
    try {
        const QtFileSystem disk;
        // Both the pairing and the equality check poll the job's cancel flag, so a cancelled run
        // stops at its next entry or chunk.
        const TreePairing pairing(disk, PairingOptions{pathCase, 512}, &job->cancel);
        auto tree = std::make_shared<PairNode>(pairing.pair(leftPath, rightPath, GlobFilter()));
        EqualityCheck check(disk, options, &job->cancel);
        check.resolve(*tree, leftPath, rightPath);
        // A cancelled run's partial tree is dropped here and never reaches the job.
        if (!job->cancel.cancelled())
            job->result = std::move(tree);
    } catch (std::bad_alloc const&) {
        // A tree too large for the memory left: no result rather than no editor.
        job->result.reset();
        job->outOfMemory = true;
    }
    // Emitted after success, after cancellation and after bad_alloc alike, so the thread always
    // quits and the GUI thread always gets its handler.
    emit finished();
}

} // namespace ZOQ::foldercompare
