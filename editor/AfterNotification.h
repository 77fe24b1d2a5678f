#pragma once

#include <functional>

namespace ZOQ::editor {

// The editing component must not have its pop-ups, selection or text changed
// from inside one of its own notifications: it may still use what the change
// destroys (a cancelled or re-shown completion list is deleted under it).
// Scopes mark where the program is inside a component; work posted meanwhile
// runs once the outermost scope has been left.
class ComponentScope {
public:
    enum class Kind {
        // An event or message the program hands to a component: posted work
        // runs as the outermost one returns.
        Call,
        // A notification a component raises: the component is still below it,
        // so an outermost one leaves posted work to the event loop.
        Notification,
    };

    explicit ComponentScope(Kind kind);
    ~ComponentScope();

    ComponentScope(const ComponentScope&) = delete;
    ComponentScope& operator=(const ComponentScope&) = delete;

private:
    Kind kind_;
};

// Runs `work` once no component is in the middle of an event, message or
// notification (at once when none is). Work runs in the order posted.
void runAfterNotification(const void* owner, std::function<void()> work);

// Drops the work `owner` posted that has not run yet; for an owner going away.
void forgetPendingWork(const void* owner);

// True while a component notification is being handled.
bool insideNotification();

} // namespace ZOQ::editor
