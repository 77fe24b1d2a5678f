#include "plugins/Gannetholm/engine/PathCaseProbe.h"

#include <unistd.h>

namespace ZOQ::foldercompare {

namespace {

bool foldsCase([[maybe_unused]] std::string const& root)
{
#if defined(__APPLE__) && defined(_PC_CASE_SENSITIVE)
    // 0 means the volume compares names without case; -1 (unknown) keeps case.
    return ::pathconf(root.c_str(), _PC_CASE_SENSITIVE) == 0;
#else
    return false;
#endif
}

} // namespace

PathCase pathCaseFor(std::string const& leftRoot, std::string const& rightRoot)
{
    return foldsCase(leftRoot) || foldsCase(rightRoot) ? PathCase::Insensitive : PathCase::Sensitive;
}

} // namespace ZOQ::foldercompare
