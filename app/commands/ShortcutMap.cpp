/*
 * Keeps one entry per command id, holding a default key sequence, an optional user override, a
 * scope, a source and a registration order. Overrides for ids that are not registered wait in
 * pendingOverrides, and setDefault adopts them when the id appears; remove puts a registered
 * override back there. Every mutator that changes state ends with resolveSuppressions, which
 * rebuilds from scratch which entry wins each clash of scope and sequence. Queries then read the
 * per-entry suppressed flags and do not recompute them.
 */
#include "commands/ShortcutMap.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace ZOQ {

namespace {

// Clears both the flag and the stored text, so candidateOf falls back to the default sequence.
void dropOverride(ShortcutMap::Entry& entry)
{
    entry.hasOverride = false;
    entry.overrideSequence.clear();
}

// Trims only the space character, not tabs. All spaces gives an empty string, and "  Ctrl " gives
// "Ctrl".
std::string trimSpaces(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text)
{
    // The unsigned char parameter keeps std::tolower away from negative char values, which it does
    // not accept.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Accepts F1 to F35 with either case of F and one or two digits. "F07" passes as 7, while "F0",
// "F36" and "F100" fail.
bool isFunctionKey(const std::string& key)
{
    if (key.size() < 2 || key.size() > 3 || (key[0] != 'F' && key[0] != 'f'))
        return false;
    int value = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return false;
        value = value * 10 + (key[i] - '0');
    }
    return value >= 1 && value <= 35;
}

// The user's own choice beats none; core beats known plug-ins beats new ones;
// then the earlier registration.
bool strictlyBetter(const ShortcutMap::Entry& a, const ShortcutMap::Entry& b)
{
    if (a.hasOverride != b.hasOverride)
        return a.hasOverride;
    // Smaller wins: Core is 0, a known plug-in command is 1, any other is 2.
    auto precedence = [](const ShortcutMap::Entry& e) {
        if (e.source == ShortcutMap::Source::Core)
            return 0;
        return e.known ? 1 : 2;
    };
    if (precedence(a) != precedence(b))
        return precedence(a) < precedence(b);
    // Each new entry draws a fresh order from nextOrder, so two entries never tie here.
    return a.order < b.order;
}

// True means the chord may not be bound. This covers an empty chord, a modifier other than Ctrl,
// Meta, Alt or Shift, Ctrl, Meta or Alt with no key, and a key without one of those that is not F1
// to F35. So "Shift+A" and "A" are reserved, while "F5", "Shift+F5" and "Ctrl++" are allowed.
bool chordIsReserved(const std::string& rawChord)
{
    const std::string chord = trimSpaces(rawChord);
    if (chord.empty())
        return true;
    // Modifiers are the texts before each "+"; a "+" where a token is due is
    // the plus key itself (Ctrl++), while a "+" at the end leaves the key empty.
    std::vector<std::string> modifiers;
    std::size_t start = 0;
    std::string key;
    for (std::size_t i = 0;; ++i) {
        if (i >= chord.size()) {
            key = chord.substr(start);
            break;
        }
        if (chord[i] != '+')
            continue;
        // In "Ctrl++", the second "+" sits where a token is due. The rest of the chord, "+",
        // becomes the key.
        if (trimSpaces(chord.substr(start, i - start)).empty()) {
            key = chord.substr(start);
            break;
        }
        modifiers.push_back(chord.substr(start, i - start));
        start = i + 1;
    }
    bool commandModifier = false;
    for (const std::string& token : modifiers) {
        const std::string name = lower(trimSpaces(token));
        if (name == "ctrl" || name == "meta" || name == "alt")
            commandModifier = true;
        else if (name != "shift")
            return true;
    }
    key = trimSpaces(key);
    // With Ctrl, Meta or Alt, any non-empty key is allowed. "Ctrl+" is still reserved because its
    // key is empty.
    if (commandModifier)
        return key.empty();
    return !isFunctionKey(key);
}

} // namespace

void ShortcutMap::setDefault(const std::string& id, const std::string& sequence, ShortcutScope scope, Source source)
{
    auto it = entries.find(id);
    if (it == entries.end()) {
        Entry entry;
        // The known set also holds ids registered before, so an id that is removed and registered
        // again counts as known.
        entry.known = known.count(id) > 0;
        entry.order = nextOrder++;
        known.insert(id);
        // A stored override waiting for this id is adopted only when the entry is first created.
        if (auto pending = pendingOverrides.find(id); pending != pendingOverrides.end()) {
            entry.overrideSequence = pending->second;
            entry.hasOverride = true;
            pendingOverrides.erase(pending);
        }
        it = entries.emplace(id, std::move(entry)).first;
    }
    Entry& entry = it->second;
    // A repeated call for an existing id replaces its default, scope and source but keeps its
    // order and override.
    entry.defaultSequence = sequence;
    entry.scope = scope;
    entry.source = source;
    // An override equal to the new default is dropped, so hasOverride always marks a real
    // difference.
    if (entry.hasOverride && entry.overrideSequence == entry.defaultSequence)
        dropOverride(entry);
    resolveSuppressions();
}

// Returns false and changes nothing for a reserved sequence or an unregistered id. An empty
// sequence is not reserved, so it can be stored as an override. The empty candidate then stays out
// of every clash group, and effective returns empty for it.
bool ShortcutMap::setOverride(const std::string& id, const std::string& sequence)
{
    if (isReservedSequence(sequence))
        return false;
    auto it = entries.find(id);
    if (it == entries.end())
        return false;
    Entry& entry = it->second;
    if (sequence == entry.defaultSequence) {
        dropOverride(entry);
    } else {
        entry.hasOverride = true;
        entry.overrideSequence = sequence;
    }
    resolveSuppressions();
    return true;
}

void ShortcutMap::clearOverride(const std::string& id)
{
    if (auto it = entries.find(id); it != entries.end())
        dropOverride(it->second);
    // Also forgets a stored override for an id that is not registered.
    pendingOverrides.erase(id);
    resolveSuppressions();
}

void ShortcutMap::clearAllOverrides()
{
    for (auto& [id, entry] : entries)
        dropOverride(entry);
    pendingOverrides.clear();
    resolveSuppressions();
}

void ShortcutMap::remove(const std::string& id)
{
    auto it = entries.find(id);
    if (it == entries.end())
        return;
    // The override moves to pendingOverrides, so registering the id again brings it back.
    if (it->second.hasOverride)
        pendingOverrides[id] = it->second.overrideSequence;
    entries.erase(it);
    resolveSuppressions();
}

std::string ShortcutMap::effective(const std::string& id) const
{
    // Empty for an unregistered id and for a suppressed one.
    const Entry* entry = find(id);
    if (!entry || entry->suppressed)
        return {};
    return candidateOf(*entry);
}

const ShortcutMap::Entry* ShortcutMap::find(const std::string& id) const
{
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : &it->second;
}

const std::string& ShortcutMap::candidateOf(const Entry& entry)
{
    return entry.hasOverride ? entry.overrideSequence : entry.defaultSequence;
}

bool ShortcutMap::hasOverride(const std::string& id) const
{
    const Entry* entry = find(id);
    return entry && entry->hasOverride;
}

std::string ShortcutMap::defaultOf(const std::string& id) const
{
    const Entry* entry = find(id);
    return entry ? entry->defaultSequence : std::string();
}

std::vector<std::string> ShortcutMap::conflictsOf(const std::string& id) const
{
    const Entry* entry = find(id);
    if (!entry)
        return {};
    return conflictsOf(id, candidateOf(*entry));
}

// Compares candidates in the same scope and ignores suppression, so losers are listed too. A
// caller can pass a sequence that is not yet set to test it first.
std::vector<std::string> ShortcutMap::conflictsOf(const std::string& id, const std::string& sequence) const
{
    std::vector<std::string> result;
    const Entry* self = find(id);
    if (!self || sequence.empty())
        return result;
    for (const auto& [otherId, other] : entries) {
        if (otherId != id && other.scope == self->scope && candidateOf(other) == sequence)
            result.push_back(otherId);
    }
    return result;
}

bool ShortcutMap::isSuppressed(const std::string& id) const
{
    const Entry* entry = find(id);
    return entry && entry->suppressed;
}

std::string ShortcutMap::suppressorOf(const std::string& id) const
{
    const Entry* entry = find(id);
    return entry && entry->suppressed ? entry->suppressedBy : std::string();
}

std::map<std::string, std::string> ShortcutMap::overrides() const
{
    // Pending overrides go first, then registered ones. A registered value would replace a pending
    // one for the same id.
    std::map<std::string, std::string> result = pendingOverrides;
    for (const auto& [id, entry] : entries) {
        if (entry.hasOverride)
            result[id] = entry.overrideSequence;
    }
    return result;
}

// Reserved sequences are skipped silently. Registered ids missing from stored keep their current
// override.
void ShortcutMap::loadOverrides(const std::map<std::string, std::string>& stored)
{
    for (const auto& [id, sequence] : stored) {
        if (isReservedSequence(sequence))
            continue;
        if (auto it = entries.find(id); it != entries.end()) {
            if (sequence == it->second.defaultSequence) {
                dropOverride(it->second);
            } else {
                it->second.hasOverride = true;
                it->second.overrideSequence = sequence;
            }
        } else {
            pendingOverrides[id] = sequence;
        }
    }
    resolveSuppressions();
}

// Marks ids as known, which moves their entries ahead of unknown plug-in entries in
// strictlyBetter.
void ShortcutMap::loadKnownCommands(const std::set<std::string>& ids)
{
    for (const std::string& id : ids) {
        known.insert(id);
        if (auto it = entries.find(id); it != entries.end())
            it->second.known = true;
    }
    resolveSuppressions();
}

void ShortcutMap::resolveSuppressions()
{
    suppressionList.clear();
    // (scope, sequence) -> members in id order; the map's order is the visiting order.
    std::map<std::pair<std::int32_t, std::string>, std::vector<std::string>> groups;
    // Entries with an empty candidate join no group, so they never suppress or get suppressed.
    for (auto& [id, entry] : entries) {
        entry.suppressed = false;
        entry.suppressedBy.clear();
        const std::string& candidate = candidateOf(entry);
        if (!candidate.empty())
            groups[{static_cast<std::int32_t>(entry.scope), candidate}].push_back(id);
    }
    // Each group with two or more members keeps one winner and marks the rest. For example, a core
    // Ctrl+K default loses to a plug-in entry whose override is Ctrl+K in the same scope, because
    // an override comes first.
    for (const auto& [key, members] : groups) {
        if (members.size() < 2)
            continue;
        // The pointer stays valid because members is not changed while it is used.
        const std::string* best = &members.front();
        for (std::size_t i = 1; i < members.size(); ++i) {
            if (strictlyBetter(entries.at(members[i]), entries.at(*best)))
                best = &members[i];
        }
        for (const std::string& id : members) {
            if (id == *best)
                continue;
            Entry& loser = entries.at(id);
            loser.suppressed = true;
            loser.suppressedBy = *best;
            suppressionList.emplace_back(id, *best);
        }
    }
}

// Splits at commas between chords and keeps the raw text, spaces included. "Ctrl+K, Ctrl+C" gives
// "Ctrl+K" and " Ctrl+C", and "Ctrl+," stays one chord because its "," follows a "+".
std::vector<std::string> ShortcutMap::splitChords(const std::string& sequence)
{
    std::vector<std::string> chords;
    std::size_t pos = 0;
    const std::size_t size = sequence.size();
    while (pos <= size) {
        const std::size_t chordStart = pos;
        // Read "token+token+...+key"; a token that starts with "," or "+" is
        // that one key character.
        for (;;) {
            while (pos < size && sequence[pos] == ' ')
                ++pos;
            if (pos < size && (sequence[pos] == ',' || sequence[pos] == '+')) {
                ++pos;
            } else {
                while (pos < size && sequence[pos] != '+' && sequence[pos] != ',')
                    ++pos;
            }
            std::size_t after = pos;
            while (after < size && sequence[after] == ' ')
                ++after;
            if (after < size && sequence[after] == '+') {
                pos = after + 1;
                // The chord keeps its trailing "+", and chordIsReserved then rejects it for the
                // empty key.
                if (pos >= size)
                    break; // "Ctrl+": the key is missing
                continue;
            }
            pos = after;
            break;
        }
        chords.push_back(sequence.substr(chordStart, pos - chordStart));
        if (pos >= size)
            break;
        ++pos; // the chord separator ","
        if (pos >= size) {
            // "F5," gives "F5" and an empty chord, and an empty chord is reserved.
            chords.emplace_back(); // a trailing separator leaves an empty chord
            break;
        }
    }
    return chords;
}

bool ShortcutMap::isReservedSequence(const std::string& sequence)
{
    // An empty sequence is allowed. Otherwise one reserved chord reserves the whole sequence, so
    // "Ctrl+K, X" is rejected for its plain "X".
    if (sequence.empty())
        return false;
    for (const std::string& chord : splitChords(sequence)) {
        if (chordIsReserved(chord))
            return true;
    }
    return false;
}

} // namespace ZOQ
