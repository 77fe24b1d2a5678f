/*
 * Holds the one process-wide observer in a function-local static; setLibraryLoadObserver replaces
 * it, and notifyLibraryLoaded calls it only when one is set.
 */
#include "pluginhost/LibraryLoadObserver.h"

namespace ZOQ::plugin_host {
namespace {

LibraryLoadObserver& observer()
{
    static LibraryLoadObserver instance;
    return instance;
}

} // namespace

void setLibraryLoadObserver(LibraryLoadObserver newObserver)
{
    observer() = std::move(newObserver);
}

void notifyLibraryLoaded(std::string const& libraryPath)
{
    if (observer())
        observer()(libraryPath);
}

} // namespace ZOQ::plugin_host
