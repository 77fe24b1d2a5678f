/*
 * Connects plug-in language calls to the syntax controller and the open tabs. Per-document queries
 * and changes look up the document's view through the tab access and pass the switch to the
 * documentOps callbacks, returning false when a view, a known language id or a callback is
 * missing. Registration converts a plug-in definition, installs it in the controller and records
 * it in contributions_ by registration number, together with the definition it displaced.
 * Unregistration uses that record to restore the displaced entry or pass it on.
 */
#include "services/MainWindowLanguageBridge.h"

#include <utility>

#include "documents/ITabAccess.h"
#include "editor/IEditorView.h"
#include "syntax/SyntaxCategoryNames.h"
#include "syntax/SyntaxController.h"

namespace ZOQ {
namespace {

// Normalises extension or file-name lists. With dropDot, one leading dot is removed; empty results
// are then skipped and the rest lower-cased. So {".TXT", ".", "Make"} gives {"txt", "make"}, and
// "..x" keeps ".x".
std::vector<std::string> fileNameList(const std::vector<std::string>& entries, bool dropDot)
{
    std::vector<std::string> out;
    for (const std::string& entry : entries) {
        QString text = QString::fromStdString(entry);
        if (dropDot && text.startsWith(QLatin1Char('.')))
            text.remove(0, 1);
        if (text.isEmpty())
            continue;
        out.push_back(text.toLower().toStdString());
    }
    return out;
}

} // namespace

MainWindowLanguageBridge::MainWindowLanguageBridge(SyntaxController& controller, ITabAccess& tabs,
                                                   plugin::ILogger& logger)
    : controller_(controller)
    , tabs_(tabs)
    , logger_(logger)
{
}

std::vector<plugin::LanguageSummary> MainWindowLanguageBridge::availableLanguages() const
{
    std::vector<plugin::LanguageSummary> out;
    for (const syntax::ColorizerEntry& entry : controller_.entries())
        out.push_back({entry.id, entry.name});
    return out;
}

std::string MainWindowLanguageBridge::languageFor(std::uint64_t doc) const
{
    const IEditorView* view = tabs_.viewForDocument(doc);
    return view ? view->colorizerId() : std::string();
}

bool MainWindowLanguageBridge::setLanguageFor(std::uint64_t doc, std::string_view languageId)
{
    if (!tabs_.viewForDocument(doc))
        return false;
    // An empty id skips the catalogue lookup and is passed on to applyLanguage as it is.
    if (!languageId.empty() && !controller_.catalog().findById(languageId))
        return false;
    if (!documentOps.applyLanguage)
        return false;
    documentOps.applyLanguage(doc, QString::fromUtf8(languageId.data(), static_cast<qsizetype>(languageId.size())));
    return true;
}

bool MainWindowLanguageBridge::autoDetectFor(std::uint64_t doc)
{
    if (!tabs_.viewForDocument(doc) || !documentOps.autoDetect)
        return false;
    documentOps.autoDetect(doc);
    return true;
}

syntax::ColorizerDefinition MainWindowLanguageBridge::toColorizerDefinition(
    const plugin::LanguageDefinition& definition)
{
    syntax::ColorizerDefinition out;
    out.id = definition.id;
    // A definition without a name shows its id instead.
    out.name = definition.name.empty() ? definition.id : definition.name;
    out.lexer = definition.lexer;
    out.extensions = fileNameList(definition.extensions, true);
    out.filenames = fileNameList(definition.filenames, false);
    out.firstLine = definition.firstLine;
    for (const plugin::KeywordGroup& group : definition.keywords)
        out.keywords.emplace_back(group.group, group.words);
    // A name that names no category colours as plain text.
    for (const auto& [style, category] : definition.styles)
        out.styles[style] = syntax::categoryFromName(category).value_or(plugin::SyntaxCategory::Default);
    return out;
}

bool MainWindowLanguageBridge::onLanguageRegistered(std::uint64_t registration,
                                                    plugin::LanguageDefinition const& definition)
{
    syntax::ColorizerDefinition converted = toColorizerDefinition(definition);
    // Nothing is installed or recorded when the converted id or lexer is empty.
    if (converted.id.empty() || converted.lexer.empty())
        return false;
    // The controller returns the definition this id displaced, if any, and withdrawal restores it
    // from the record.
    std::optional<syntax::ColorizerDefinition> replaced = controller_.addOrReplaceColorizer(converted);
    // The id is copied out before converted is moved into the record.
    const QString languageId = QString::fromStdString(converted.id);
    contributions_[registration] = Contribution{languageId, std::move(converted), std::move(replaced)};
    logger_.log(plugin::LogLevel::Info,
                "Languages: plugin registered '" + definition.id + "' (lexer '" + definition.lexer + "').");
    if (documentOps.catalogChanged)
        documentOps.catalogChanged(languageId);
    return true;
}

void MainWindowLanguageBridge::onLanguageUnregistered(std::uint64_t registration)
{
    const auto found = contributions_.find(registration);
    if (found == contributions_.end())
        return;
    const QString languageId = found->second.languageId;
    // Only the newest registration for an id has its definition live in the controller.
    const bool owner = ownerOf(languageId) == registration;
    if (owner) {
        // The owner restores what it covered, or removes the id if it covered nothing.
        if (found->second.replaced)
            controller_.addOrReplaceColorizer(*found->second.replaced);
        else
            controller_.removeColorizer(languageId);
    } else if (Contribution* successor = successorFor(registration, languageId)) {
        // An older contribution being withdrawn hands what it covered to the next newer one. With
        // registrations 3, 5 and 8 for one id, withdrawing 5 gives 8 the definition that 5 had
        // displaced, which is 3's.
        successor->replaced = found->second.replaced;
    }
    contributions_.erase(found);
    logger_.log(plugin::LogLevel::Info, "Languages: plugin withdrew '" + languageId.toStdString() + "'.");
    if (owner && documentOps.catalogChanged)
        documentOps.catalogChanged(languageId);
}

void MainWindowLanguageBridge::reapplyContributions()
{
    if (contributions_.empty())
        return;
    // Ascending registration order installs older contributions first. Each newer one then records
    // the older one as replaced, and the newest ends up live.
    for (auto& [registration, contribution] : contributions_)
        contribution.replaced = controller_.addOrReplaceColorizer(contribution.definition);
    logger_.log(plugin::LogLevel::Info, "Languages: re-applied " + std::to_string(contributions_.size())
                                            + " plugin-contributed language(s) after a catalog reload.");
}

std::uint64_t MainWindowLanguageBridge::ownerOf(const QString& languageId) const
{
    // Zero means no registration holds the id. Because the map iterates in ascending order, the
    // last match wins, which is the highest registration number.
    std::uint64_t owner = 0;
    for (const auto& [registration, contribution] : contributions_) {
        if (contribution.languageId == languageId)
            owner = registration;
    }
    return owner;
}

MainWindowLanguageBridge::Contribution* MainWindowLanguageBridge::successorFor(std::uint64_t registration,
                                                                               const QString& languageId)
{
    // upper_bound starts strictly after the given registration, so the first match is the next
    // newer contribution for the id.
    for (auto it = contributions_.upper_bound(registration); it != contributions_.end(); ++it) {
        if (it->second.languageId == languageId)
            return &it->second;
    }
    return nullptr;
}

} // namespace ZOQ
