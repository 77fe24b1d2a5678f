#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZOQ::plugin {
class ISettings;
}

// The only code of the file association plug-in that asks the desktop about
// file types: whether associations can be changed here, which application
// opens an extension now, and making this program the default (or giving a
// type back to the handler it had before).
namespace ZOQ::fileassoc {

struct AppInfo {
    std::string vendor;
    std::string appName;
    std::string displayName;
    std::string progId;
    std::string documentTypeName;
    std::string executablePath;
};

struct BackendResult {
    bool ok = false;
    std::string message;
};

enum class AssociationState : std::int32_t {
    NotRegistered = 0,
    Listed = 1,
    Default = 2,
};

struct AssociationStatus {
    AssociationState state = AssociationState::NotRegistered;
    std::string defaultHandlerName;
};

// Extensions arrive in canonical form (see normalizeExtension).
class IAssociationBackend {
public:
    virtual ~IAssociationBackend() = default;
    virtual bool isSupported() const = 0;
    virtual std::string platformName() const = 0;
    virtual BackendResult registerExtensions(AppInfo const& info, std::vector<std::string> const& extensions) = 0;
    virtual BackendResult unregisterExtensions(AppInfo const& info, std::vector<std::string> const& extensions) = 0;
    virtual BackendResult openSystemDefaultsUi() = 0;
    virtual AssociationStatus queryStatus(AppInfo const& info, std::string const& extension) const = 0;
};

// For platforms where associations cannot be changed.
class StubAssociationBackend final : public IAssociationBackend {
public:
    bool isSupported() const override;
    std::string platformName() const override;
    BackendResult registerExtensions(AppInfo const& info, std::vector<std::string> const& extensions) override;
    BackendResult unregisterExtensions(AppInfo const& info, std::vector<std::string> const& extensions) override;
    BackendResult openSystemDefaultsUi() override;
    AssociationStatus queryStatus(AppInfo const& info, std::string const& extension) const override;
};

// The platform's backend. The settings keep the handlers a type had before
// this program took it over; they must outlive the backend.
std::unique_ptr<IAssociationBackend> createAssociationBackend(plugin::ISettings& settings);

} // namespace ZOQ::fileassoc
