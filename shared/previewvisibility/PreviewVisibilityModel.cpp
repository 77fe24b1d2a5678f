/*
 * Keeps two kinds of preview state: per document id for this run (shown and seen), and per file
 * path across runs in a text form of one flag character and a path per line. decideVisibility
 * calls noteSeen so that a default applies only on a document's first sighting.
 * toggleActivePreview flips the state with setVisible and then calls rememberVisibility, which
 * writes the serialized map to settings. Id 0 is rejected before it can reach the sets.
 */
#include "shared/previewvisibility/PreviewVisibilityModel.h"

#include "plugin/IEditorService.h"
#include "plugin/ISettings.h"

namespace ZOQ::mdpreview {

void PreviewVisibilityModel::load(std::string_view text)
{
    byPath.clear();
    std::size_t start = 0;
    // The <= also reads a last line without a trailing newline; after a final newline it reads an
    // empty line, which is dropped. "1/a\n0/b" gives /a shown and /b hidden.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // A carriage return stays part of the path: the form has no escaping.
        if (line.size() >= 2 && (line.front() == '0' || line.front() == '1'))
            byPath.insert_or_assign(std::string(line.substr(1)), line.front() == '1');
        start = end + 1;
    }
}

std::string PreviewVisibilityModel::serialize() const
{
    std::string text;
    // One line per entry in path order, in the form load reads.
    for (const auto& [path, visible] : byPath) {
        text += visible ? '1' : '0';
        text += path;
        text += '\n';
    }
    return text;
}

bool PreviewVisibilityModel::noteSeen(std::uint64_t doc, bool defaultShown)
{
    if (doc == 0)
        return false;
    // The default applies only when the id is inserted for the first time; later calls ignore
    // defaultShown.
    if (seen.insert(doc).second && defaultShown)
        shown.insert(doc);
    return isShown(doc);
}

void PreviewVisibilityModel::setVisible(std::uint64_t doc, bool visible)
{
    if (doc == 0)
        return;
    // Marking the document as seen keeps a later noteSeen from applying its default over this
    // choice.
    seen.insert(doc);
    if (visible)
        shown.insert(doc);
    else
        shown.erase(doc);
}

void PreviewVisibilityModel::forget(std::uint64_t doc)
{
    shown.erase(doc);
    seen.erase(doc);
}

bool decideVisibility(PreviewVisibilityModel& model, std::uint64_t doc, const std::optional<std::string>& path,
                      bool autoOpen, bool previewable)
{
    if (doc == 0)
        return false;
    // A remembered state for the path replaces this default whatever autoOpen and previewable say.
    bool byDefault = autoOpen && path && previewable;
    if (path) {
        if (const auto remembered = model.byPath.find(*path); remembered != model.byPath.end())
            byDefault = remembered->second;
    }
    // On a document already seen, byDefault is ignored and its current state is returned.
    return model.noteSeen(doc, byDefault);
}

void rememberVisibility(PreviewVisibilityModel& model, plugin::ISettings* settings, std::uint64_t doc,
                        const std::optional<std::string>& path)
{
    if (!settings || doc == 0 || !path || path->empty())
        return;
    const bool visible = model.isShown(doc);
    // An unchanged state writes nothing to settings.
    if (const auto known = model.byPath.find(*path); known != model.byPath.end() && known->second == visible)
        return;
    model.byPath.insert_or_assign(*path, visible);
    // The whole map is written on each change.
    settings->setString(kPreviewByPathKey, model.serialize());
}

std::optional<bool> toggleActivePreview(PreviewVisibilityModel& model, plugin::IEditorService* editor,
                                        plugin::ISettings* settings)
{
    const std::uint64_t doc = editor ? editor->activeDocument() : 0;
    if (doc == 0)
        return std::nullopt;
    const bool show = !model.isShown(doc);
    model.setVisible(doc, show);
    // The editor's path may be absent, in which case the choice stays in this run only.
    rememberVisibility(model, settings, doc, editor->filePath(doc));
    return show;
}

} // namespace ZOQ::mdpreview
