#pragma once

#include <map>
#include <string>

#include "plugins/Ostrevane/status/ServerState.h"

namespace ZOQ::lsp {

// Each language's server state and note, as the status segment shows them.
// Languages are kept in byte order, which is the order the segment lists them.
class LspStatusModel {
public:
    struct Entry {
        ServerState state = ServerState::Starting;
        int detail = 0;
        std::string note;
    };

    // Both create the language's entry when it has none; each keeps the other's fields.
    void setState(const std::string& language, ServerState state, int detail);
    void setNote(const std::string& language, const std::string& note);
    void remove(const std::string& language);
    void clear();

    bool empty() const { return entries_.empty(); }
    const std::map<std::string, Entry>& entries() const { return entries_; }

    // "cpp ✓ · no compile database  lua ↻2": per language its name, the
    // state's symbol (a restart carries its attempt) and the note after a
    // middle dot; two spaces between languages. Empty for an empty model.
    std::string segmentText() const;

private:
    std::map<std::string, Entry> entries_;
};

// The symbol the segment shows for a state; empty for a value outside the enumeration.
const char* stateSymbol(ServerState state);

} // namespace ZOQ::lsp
