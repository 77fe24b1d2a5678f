#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "plugins/Gannetholm/engine/CancelFlag.h"
#include "plugins/Gannetholm/engine/EqualityCheck.h"
#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

// What one comparison shares with the GUI thread: the flag that cancels it,
// and its tree, written before the worker reports that it finished. The GUI
// thread holds it, not the worker, which is gone by the time it reads.
struct ScanJob {
    CancelFlag cancel;
    std::shared_ptr<PairNode const> result;
    bool outOfMemory = false;
};

// Runs one comparison on the comparison thread.
class FolderCompareWorker : public QObject {
    Q_OBJECT
public:
    FolderCompareWorker(QString left, QString right, PathCase pathCase, EqualityOptions options,
                        std::shared_ptr<ScanJob> job);

public slots:
    void run();

signals:
    void finished();

private:
    QString left;
    QString right;
    PathCase pathCase;
    EqualityOptions options;
    std::shared_ptr<ScanJob> job;
};

} // namespace ZOQ::foldercompare
