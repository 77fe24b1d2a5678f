#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugin/IDocumentSettings.h"
#include "plugin/ISettings.h"

namespace ZOQ::plugin_host {

// For a document id, the EditorConfig property pairs (name, value) that apply
// to its file, names in lower case; empty when there are none.
using DocumentOverlay = std::function<std::vector<std::pair<std::string, std::string>>(std::uint64_t)>;

} // namespace ZOQ::plugin_host

namespace ZOQ::plugin_host::detail {

// A plug-in's settings as seen for one document: the overlay's properties
// zoq.<plug-in id in lower case>.<key> take precedence over the plug-in's own
// setting <key>. The overlay of the last document read is cached, so one
// instance must not be read from two threads.
class DocumentSettings final : public plugin::IDocumentSettings {
public:
    // The plug-in settings are borrowed and must outlive this object.
    DocumentSettings(plugin::ISettings const& pluginSettings, std::string const& pluginId, DocumentOverlay overlay);

    bool getBool(std::uint64_t doc, std::string_view key, bool fallback) const override;
    std::int64_t getInt(std::uint64_t doc, std::string_view key, std::int64_t fallback) const override;
    double getDouble(std::uint64_t doc, std::string_view key, double fallback) const override;
    std::string getString(std::uint64_t doc, std::string_view key, std::string_view fallback) const override;
    bool contains(std::uint64_t doc, std::string_view key) const override;

    std::string const& prefix() const { return prefix_; }

private:
    using Overlay = std::map<std::string, std::string, std::less<>>;

    Overlay const& overlayFor(std::uint64_t doc) const;
    std::string const* lookup(std::uint64_t doc, std::string_view key) const;

    plugin::ISettings const& pluginSettings_;
    std::string prefix_;
    DocumentOverlay overlay_;

    mutable std::uint64_t cachedDoc_ = 0;
    mutable bool hasCache_ = false;
    mutable Overlay cache_;
};

} // namespace ZOQ::plugin_host::detail
