#include "plugins/Ostrevane/ui/ParentlessWindows.h"

#include <algorithm>

namespace ZOQ::lsp {

ParentlessWindows::~ParentlessWindows()
{
    closeAll();
}

void ParentlessWindows::track(QWidget* window)
{
    if (!window)
        return;
    std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    windows_.emplace_back(window);
}

std::vector<QWidget*> ParentlessWindows::open() const
{
    std::vector<QWidget*> alive;
    for (const QPointer<QWidget>& window : windows_) {
        if (window)
            alive.push_back(window.data());
    }
    return alive;
}

void ParentlessWindows::closeAll()
{
    std::vector<QPointer<QWidget>> windows;
    windows.swap(windows_);
    for (QPointer<QWidget>& window : windows) {
        // Deleted now, not later: once the owner is gone no signal of the
        // window may run its callbacks.
        if (window)
            delete window.data();
    }
}

} // namespace ZOQ::lsp
