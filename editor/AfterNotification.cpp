#include "editor/AfterNotification.h"

#include <algorithm>
#include <deque>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace ZOQ::editor {

namespace {

struct Pending {
    const void* owner = nullptr;
    std::function<void()> work;
};

// Components live on the GUI thread only, so one state serves them all: a
// notification of one view may run while another view of the same document
// is in the middle of a message.
struct State {
    int calls = 0;
    int notifications = 0;
    std::deque<Pending> queue;
    bool flushQueued = false;
    // The event-loop level of the flush working through the queue, -1 for none.
    // A modal loop started by posted work may flush again; the same level may not.
    int runningLevel = -1;
};

State& state()
{
    static State s;
    return s;
}

bool inside(const State& s)
{
    return s.calls > 0 || s.notifications > 0;
}

void runPending()
{
    State& s = state();
    if (inside(s))
        return;
    const int level = QThread::currentThread()->loopLevel();
    if (s.runningLevel >= level)
        return;
    struct LevelGuard {
        State& s;
        int saved;
        ~LevelGuard() { s.runningLevel = saved; }
    } guard{s, s.runningLevel};
    s.runningLevel = level;
    while (!inside(s) && !s.queue.empty()) {
        Pending next = std::move(s.queue.front());
        s.queue.pop_front();
        next.work();
    }
}

void scheduleFlush()
{
    State& s = state();
    QCoreApplication* app = QCoreApplication::instance();
    if (s.flushQueued || !app)
        return;
    s.flushQueued = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            state().flushQueued = false;
            runPending();
        },
        Qt::QueuedConnection);
}

} // namespace

ComponentScope::ComponentScope(Kind kind)
    : kind_(kind)
{
    State& s = state();
    if (kind_ == Kind::Call)
        ++s.calls;
    else
        ++s.notifications;
}

ComponentScope::~ComponentScope()
{
    State& s = state();
    if (kind_ == Kind::Call)
        --s.calls;
    else
        --s.notifications;
    if (inside(s) || s.queue.empty())
        return;
    if (kind_ == Kind::Call)
        runPending();
    else
        scheduleFlush();
}

void runAfterNotification(const void* owner, std::function<void()> work)
{
    if (!work)
        return;
    State& s = state();
    s.queue.push_back({owner, std::move(work)});
    if (!inside(s))
        runPending();
}

void forgetPendingWork(const void* owner)
{
    std::deque<Pending>& queue = state().queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(), [owner](const Pending& p) { return p.owner == owner; }),
                queue.end());
}

bool insideNotification()
{
    return state().notifications > 0;
}

} // namespace ZOQ::editor
