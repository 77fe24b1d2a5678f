#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZOQ {

// Where a shortcut acts; commands conflict only with commands of the same scope.
enum class ShortcutScope : std::int32_t { Window = 0, Compare = 2 };

// The pure model behind customisable shortcuts: defaults, user overrides
// (also of commands not registered yet) and which commands lose a sequence
// that several claim. Sequences are portable key-sequence text.
class ShortcutMap {
public:
    enum class Source : std::int32_t { Core = 0, Plugin = 1 };

    struct Entry {
        std::string defaultSequence;
        std::string overrideSequence;
        bool hasOverride = false;
        ShortcutScope scope = ShortcutScope::Window;
        Source source = Source::Core;
        bool known = false;
        std::int32_t order = 0;
        bool suppressed = false;
        std::string suppressedBy;
    };

    using Suppression = std::pair<std::string, std::string>; // (suppressed, winner)

    void setDefault(const std::string& id, const std::string& sequence, ShortcutScope scope, Source source);
    bool setOverride(const std::string& id, const std::string& sequence);
    void clearOverride(const std::string& id);
    void clearAllOverrides();
    void remove(const std::string& id);
    std::string effective(const std::string& id) const;
    const Entry* find(const std::string& id) const;
    static const std::string& candidateOf(const Entry& entry);
    bool hasOverride(const std::string& id) const;
    std::string defaultOf(const std::string& id) const;
    std::vector<std::string> conflictsOf(const std::string& id) const;
    std::vector<std::string> conflictsOf(const std::string& id, const std::string& sequence) const;
    bool isSuppressed(const std::string& id) const;
    std::string suppressorOf(const std::string& id) const;
    std::map<std::string, std::string> overrides() const;
    void loadOverrides(const std::map<std::string, std::string>& stored);
    void loadKnownCommands(const std::set<std::string>& ids);
    const std::vector<Suppression>& suppressions() const { return suppressionList; }
    const std::set<std::string>& knownCommands() const { return known; }
    // Overrides of commands that are not registered now, waiting for them.
    const std::map<std::string, std::string>& pending() const { return pendingOverrides; }
    void resolveSuppressions();

    // A sequence any chord of which could be plain typing or navigation.
    static bool isReservedSequence(const std::string& sequence);
    // The chords of a portable sequence text; the comma and plus keys count as
    // keys where a key is due, so "Ctrl+,, Ctrl+C" has two chords.
    static std::vector<std::string> splitChords(const std::string& sequence);

private:
    std::map<std::string, Entry> entries;
    std::map<std::string, std::string> pendingOverrides;
    std::set<std::string> known;
    std::vector<Suppression> suppressionList;
    std::int32_t nextOrder = 0;
};

} // namespace ZOQ
