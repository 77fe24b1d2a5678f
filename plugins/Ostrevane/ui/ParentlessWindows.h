#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

namespace ZOQ::lsp {

// The plug-in's windows that have no parent (offer boxes, log dialogs): they
// outlive no owner, because the owner closes and deletes those still open
// when it goes, before anything their callbacks reach is freed.
class ParentlessWindows {
public:
    ParentlessWindows() = default;
    ParentlessWindows(const ParentlessWindows&) = delete;
    ParentlessWindows& operator=(const ParentlessWindows&) = delete;
    ~ParentlessWindows();

    // Tracks the window until it is destroyed or closeAll runs.
    void track(QWidget* window);
    // The tracked windows still alive.
    std::vector<QWidget*> open() const;
    // Deletes every tracked window still alive, at once.
    void closeAll();

private:
    std::vector<QPointer<QWidget>> windows_;
};

} // namespace ZOQ::lsp
