#pragma once

#include <set>
#include <string>
#include <vector>

#include <QString>

#include "plugins/Lanternby/assoc/AssociationBackend.h"

namespace ZOQ::plugin {
class ISettings;
}

// The association page's decisions, apart from its widgets: what a row
// shows, what an apply changes, how the results are reported and how the
// user's own extensions are stored.
namespace ZOQ::fileassoc {

struct RowDisplay {
    bool ticked = false;
    AssociationState state = AssociationState::NotRegistered;
    std::string defaultName;
};

struct AssociationDiff {
    std::vector<std::string> toRegister;
    std::vector<std::string> toUnregister;
};

RowDisplay rowDisplayFor(AssociationStatus const& status);
// Translated in the context "ZOQ::fileassoc::FileAssociationPage".
QString statusText(RowDisplay const& row);
BackendResult applyReport(BackendResult const& registered, BackendResult const& unregistered);
AssociationDiff diff(std::set<std::string> const& current, std::set<std::string> const& desired);

// ";"-separated, normalised, repeats and invalid pieces dropped.
std::vector<std::string> parseList(std::string const& text);
std::string joinStrings(std::vector<std::string> const& list, std::string const& separator);
std::string joinList(std::vector<std::string> const& list);
std::vector<std::string> loadCustom(plugin::ISettings const& settings);
void saveCustom(plugin::ISettings& settings, std::vector<std::string> const& list);
std::vector<std::string> mergeCustomExtensions(std::vector<std::string> const& custom,
                                               std::set<std::string> const& builtIn);

} // namespace ZOQ::fileassoc
