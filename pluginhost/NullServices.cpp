/*
 * Defines the do-nothing services: setters and notifications discard their arguments, queries
 * return empty values, and most requests to open, pick or change something report failure or a
 * default token.
 */
#include "pluginhost/NullServices.h"

namespace ZOQ::plugin_host::detail {

void NullSegment::setText(std::string_view) {}
void NullSegment::setVisible(bool) {}

void NullStatusBar::showMessage(std::string_view, int, plugin::StatusLevel) {}
void NullStatusBar::clearMessage() {}
std::unique_ptr<plugin::IStatusSegment> NullStatusBar::addSegment(std::string_view, int)
{
    // An inert segment rather than null, so a plug-in can call setText and setVisible on the
    // result without a check; the caller owns it.
    return std::make_unique<NullSegment>();
}

bool NullCompareService::openCompare(plugin::CompareSource const&, plugin::CompareSource const&,
                                     plugin::CompareOptions const&)
{
    return false;
}

void NullDiagnosticsSink::publishDiagnostics(std::uint64_t, std::string_view, std::vector<plugin::Diagnostic> const&) {}
void NullDiagnosticsSink::clearDiagnostics(std::uint64_t) {}

plugin::LineMarkerKindToken NullLineMarkerService::registerKind(plugin::LineMarkerKind)
{
    // A default-constructed token, as claimMarginClick and registerExpansionProvider also return.
    return {};
}
std::uint64_t NullLineMarkerService::addMarker(std::uint64_t, std::uint64_t, std::int64_t)
{
    // Every add returns marker id 0; lineOf answers -1 for any marker and markers() lists none.
    return 0;
}
void NullLineMarkerService::removeMarker(std::uint64_t) {}
std::int64_t NullLineMarkerService::lineOf(std::uint64_t) const
{
    return -1;
}
std::vector<std::uint64_t> NullLineMarkerService::markers(std::uint64_t, std::uint64_t) const
{
    return {};
}
void NullLineMarkerService::clearMarkers(std::uint64_t, std::uint64_t) {}
plugin::MarginClickToken NullLineMarkerService::claimMarginClick()
{
    return {};
}

plugin::SnippetProviderToken NullSnippetSessionService::registerExpansionProvider(plugin::ISnippetExpansionProvider&)
{
    return {};
}
bool NullSnippetSessionService::beginSession(std::uint64_t, plugin::SnippetInsert const&)
{
    return false;
}
bool NullSnippetSessionService::expandAtCaret(std::uint64_t)
{
    return false;
}
bool NullSnippetSessionService::sessionActive(std::uint64_t) const
{
    return false;
}

std::string NullPromptService::askDirectory(plugin::DirectoryRequest const&)
{
    return {};
}
std::string NullPromptService::askOpenPath(plugin::OpenFileRequest const&)
{
    return {};
}
std::vector<std::string> NullPromptService::askOpenPaths(plugin::OpenFileRequest const&)
{
    return {};
}
std::string NullPromptService::askSavePath(plugin::SaveFileRequest const&)
{
    return {};
}
std::optional<std::string> NullPromptService::askText(plugin::TextInputRequest const&)
{
    return std::nullopt;
}
plugin::ItemPickResult NullPromptService::askItem(plugin::ItemPickRequest const&)
{
    // Returns false and -1 as the result's two members, the same for every request.
    return plugin::ItemPickResult{false, -1};
}
void NullPromptService::showWarning(plugin::MessageRequest const&) {}
void NullPromptService::showInformation(plugin::MessageRequest const&) {}
bool NullPromptService::askYesNo(plugin::QuestionRequest const&)
{
    // Every yes/no question is answered false.
    return false;
}

std::vector<plugin::ThemeSummary> NullThemeService::themes() const
{
    return {};
}
std::string NullThemeService::activeThemeId() const
{
    // Reports "auto" as the active theme id rather than an empty string, while themes() lists
    // nothing and every change is refused.
    return "auto";
}
bool NullThemeService::setActiveTheme(std::string_view)
{
    return false;
}
bool NullThemeService::installTheme(std::string_view)
{
    return false;
}
bool NullThemeService::previewTheme(std::string_view)
{
    return false;
}
void NullThemeService::endPreview() {}

} // namespace ZOQ::plugin_host::detail
