/*
 * Provides the backend for builds that cannot change associations, and the factory that picks
 * between it and the XDG backend. The stub's changes fail with one fixed message, and its status
 * is always NotRegistered with no handler name.
 */
#include "plugins/Lanternby/assoc/AssociationBackend.h"

#include "plugins/Lanternby/assoc/XdgAssociationBackend.h"

namespace ZOQ::fileassoc {

namespace {

BackendResult unsupported()
{
    return {false, "Registering file associations is not supported on this platform yet."};
}

} // namespace

bool StubAssociationBackend::isSupported() const
{
    return false;
}

std::string StubAssociationBackend::platformName() const
{
    return "this platform";
}

BackendResult StubAssociationBackend::registerExtensions(AppInfo const&, std::vector<std::string> const&)
{
    return unsupported();
}

BackendResult StubAssociationBackend::unregisterExtensions(AppInfo const&, std::vector<std::string> const&)
{
    return unsupported();
}

BackendResult StubAssociationBackend::openSystemDefaultsUi()
{
    return unsupported();
}

AssociationStatus StubAssociationBackend::queryStatus(AppInfo const&, std::string const&) const
{
    return {};
}

// The choice is made at compile time; on other systems the settings go unused.
std::unique_ptr<IAssociationBackend> createAssociationBackend(plugin::ISettings& settings)
{
#if defined(Q_OS_LINUX) || defined(__linux__) || defined(__FreeBSD__)
    return std::make_unique<XdgAssociationBackend>(settings);
#else
    (void)settings;
    return std::make_unique<StubAssociationBackend>();
#endif
}

} // namespace ZOQ::fileassoc
