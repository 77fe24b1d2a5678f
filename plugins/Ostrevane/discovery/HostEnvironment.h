#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/Ostrevane/discovery/Discovery.h"

namespace ZOQ::lsp {

// What the language server client asks of the machine it runs on.
class ILspHostEnvironment {
public:
    virtual ~ILspHostEnvironment() = default;
    virtual HostPlatform platform() const = 0;
    // For a first search: the process's own search path.
    virtual DiscoveryEnv discoveryEnv() const = 0;
    // The same with the login shell's folders added to the search path.
    virtual DiscoveryEnv extendedDiscoveryEnv() const = 0;
    // A server's whole environment: ours with PATH replaced by the combined path.
    virtual std::vector<std::pair<std::string, std::string>> serverEnvironment() const = 0;
    virtual std::optional<std::string> lookupVar(std::string_view name) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    virtual bool hasFileWithExtension(const std::string& folder, std::string_view extension) const = 0;
    virtual bool isEditorConfigRoot(const std::string& path) const = 0;
    virtual bool hasProgram(const std::string& name) const = 0;
    virtual std::optional<std::string> programPath(const std::string& name) const = 0;
};

// The host environment over Qt and the process environment. The search path
// folders are worked out once: the process's PATH and the ecosystem folders on
// first use, the login shell's only on the first extendedDiscoveryEnv (it
// starts a shell, which may block for a few seconds), and never again.
class QtLspHostEnvironment final : public ILspHostEnvironment {
public:
    // An empty provider means the user's login shell (ZOQ::aiagent::loginShellPath).
    explicit QtLspHostEnvironment(std::function<std::string()> loginShellPathProvider = {});
    ~QtLspHostEnvironment() override;

    HostPlatform platform() const override;
    DiscoveryEnv discoveryEnv() const override;
    DiscoveryEnv extendedDiscoveryEnv() const override;
    std::vector<std::pair<std::string, std::string>> serverEnvironment() const override;
    std::optional<std::string> lookupVar(std::string_view name) const override;
    bool exists(const std::string& path) const override;
    bool hasFileWithExtension(const std::string& folder, std::string_view extension) const override;
    bool isEditorConfigRoot(const std::string& path) const override;
    bool hasProgram(const std::string& name) const override;
    std::optional<std::string> programPath(const std::string& name) const override;

    const std::vector<std::string>& processDirs() const;
    const std::vector<std::string>& loginShellDirs() const;
    std::vector<std::string> ecosystemDirs() const;
    // The process's, the login shell's (once probed) and the ecosystem folders
    // as one search-path text.
    std::string effectivePath() const;

private:
    const std::vector<std::string>& ecosystemDirsRef() const;

    std::function<std::string()> loginShellPathProvider_;
    mutable bool processDirsReady_ = false;
    mutable std::vector<std::string> processDirsCache_;
    mutable bool loginShellDirsReady_ = false;
    mutable std::vector<std::string> loginShellDirsCache_;
    mutable bool ecosystemDirsReady_ = false;
    mutable std::vector<std::string> ecosystemDirsCache_;
};

// The program of the first candidate found, in priority order: first on the
// process's search path, then (except on Windows) also on the login shell's.
struct DiscoveredServer {
    const ServerConfig* config = nullptr; // null when none was found
    ServerResolution resolution;
};
DiscoveredServer discoverServer(const std::vector<const ServerConfig*>& candidates, const ILspHostEnvironment& host);

// A program the user can run: an existing regular file (links followed) with
// execute permission for the user, as a shell's path search requires.
bool isRunnableProgram(const std::string& path);

} // namespace ZOQ::lsp
