#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::settings_bundle {

// One setting's value, typed. Scalars travel as text so that doubles and
// 64-bit integers round-trip exactly.
struct BundleValue {
    enum Type : std::int32_t { Bool = 0, Int = 1, Double = 2, String = 3, List = 4 };
    std::int32_t type = String;
    std::string text;              // types Bool to String
    std::vector<std::string> list; // type List

    bool operator==(const BundleValue&) const = default;
};

using Values = std::map<std::string, BundleValue>;

// A portable snapshot of the settings store.
struct Bundle {
    std::int32_t version = 1;
    Values values;
};

// What an imported bundle may change.
struct SanitizedBundle {
    Values values;
    std::int32_t skipped = 0; // machine-local entries dropped
    bool newerVersion = false;
};

// Keys that only make sense on the machine they were written on: window
// geometry, paths, crash bookkeeping, sessions and every plug-in manager
// record (enabled flags, quarantines, pending installs and removals).
bool isMachineLocalKey(std::string_view key);

// Keys that change where documents are sent or whether the user is asked
// first; an import applies them only after the user confirmed them by name.
bool isConsentKey(std::string_view key);

Bundle collectForExport(const Values& values);
SanitizedBundle sanitizeForImport(const Bundle& bundle);

} // namespace ZOQ::settings_bundle
