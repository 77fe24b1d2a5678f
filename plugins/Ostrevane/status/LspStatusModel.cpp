/*
 * Keeps each language's server state, restart detail and note in a map ordered by name. It renders
 * them as the status segment's text, each language followed by its state's symbol, an optional
 * attempt number and an optional note.
 */
#include "plugins/Ostrevane/status/LspStatusModel.h"

namespace ZOQ::lsp {

const char* stateSymbol(ServerState state)
{
    // Each of the five states has its own symbol; a value outside the enumeration falls past the
    // switch and gets empty text.
    switch (state) {
    case ServerState::Starting:
        return "\u2026";
    case ServerState::Ready:
        return "\u2713";
    case ServerState::Unavailable:
        return "\u2717";
    case ServerState::Restarting:
        return "\u21BB";
    case ServerState::Failed:
        return "\u26A0";
    }
    return "";
}

void LspStatusModel::setState(const std::string& language, ServerState state, int detail)
{
    // operator[] creates a default entry (Starting, detail 0, no note) for a new language; only
    // state and detail are overwritten, so an existing note stays.
    Entry& entry = entries_[language];
    entry.state = state;
    entry.detail = detail;
}

void LspStatusModel::setNote(const std::string& language, const std::string& note)
{
    entries_[language].note = note;
}

void LspStatusModel::remove(const std::string& language)
{
    entries_.erase(language);
}

void LspStatusModel::clear()
{
    entries_.clear();
}

std::string LspStatusModel::segmentText() const
{
    std::string text;
    bool first = true;
    for (const auto& [language, entry] : entries_) {
        if (!first)
            text += "  ";
        first = false;
        text += language;
        text += ' ';
        text += stateSymbol(entry.state);
        // Only a restart shows its attempt number, and only from 1 up; the detail of Failed is
        // kept but not shown.
        if (entry.state == ServerState::Restarting && entry.detail >= 1)
            text += std::to_string(entry.detail);
        if (!entry.note.empty()) {
            text += " \u00B7 ";
            text += entry.note;
        }
    }
    return text;
}

} // namespace ZOQ::lsp
