#pragma once

#include <functional>
#include <string>

namespace ZOQ::plugin_host {

// Told the path of every plug-in library right after it is loaded into the
// process. The program uses it to let its crash handler attribute crash frames
// to plug-in libraries; it is process-wide because the handler is.
using LibraryLoadObserver = std::function<void(std::string const& libraryPath)>;

void setLibraryLoadObserver(LibraryLoadObserver observer);
void notifyLibraryLoaded(std::string const& libraryPath);

} // namespace ZOQ::plugin_host
