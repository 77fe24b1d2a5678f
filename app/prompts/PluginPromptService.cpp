/*
 * Answers plug-in prompt requests by turning their UTF-8 strings into QStrings, passing them to
 * the prompt provider that the provider function returns at the moment of the call, and turning
 * the answers back. With no provider every request gets an empty answer: an empty path or list, no
 * text, an empty item result, false, or no message at all.
 */
#include "prompts/PluginPromptService.h"

#include <utility>

#include <QString>

namespace ZOQ {

namespace {

QString qt(const std::string& text)
{
    // The explicit length makes the conversion take every byte of the string, zero bytes included.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// Keeps the function, not a provider, so each request reaches whichever provider is current then.
PluginPromptService::PluginPromptService(QWidget* parentWidget, ProviderFunction providerFunction)
    : parent(parentWidget)
    , provider(std::move(providerFunction))
{
}

prompt::IProvider* PluginPromptService::currentProvider() const
{
    // An empty function counts as no provider.
    return provider ? provider() : nullptr;
}

std::string PluginPromptService::askDirectory(plugin::DirectoryRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return {};
    return utf8(
        p->askDirectory(parent, prompt::DirectoryRequest{request.id, qt(request.caption), qt(request.initialPath)}));
}

std::string PluginPromptService::askOpenPath(plugin::OpenFileRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return {};
    // The single-file case asks with multiple selection off and takes the first path, or an empty
    // string when the list is empty.
    const QStringList paths = p->askOpenPaths(
        parent,
        prompt::OpenRequest{request.id, qt(request.caption), qt(request.initialPath), qt(request.filter), false});
    return paths.isEmpty() ? std::string() : utf8(paths.first());
}

std::vector<std::string> PluginPromptService::askOpenPaths(plugin::OpenFileRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return {};
    std::vector<std::string> result;
    for (const QString& path :
         p->askOpenPaths(parent, prompt::OpenRequest{request.id, qt(request.caption), qt(request.initialPath),
                                                     qt(request.filter), true}))
        result.push_back(utf8(path));
    return result;
}

std::string PluginPromptService::askSavePath(plugin::SaveFileRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return {};
    return utf8(p->askSaveAsPath(parent, prompt::SaveAsRequest{qt(request.caption), qt(request.initialPath),
                                                               qt(request.filter), QString(), request.id}));
}

// A rejected dialog gives no value, while an accepted empty entry gives an empty string, so the
// plug-in can tell the two apart.
std::optional<std::string> PluginPromptService::askText(plugin::TextInputRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return std::nullopt;
    const prompt::TextResult answer = p->askText(
        parent, prompt::TextRequest{request.id, qt(request.caption), qt(request.label), qt(request.initialText)});
    if (!answer.accepted)
        return std::nullopt;
    return utf8(answer.text);
}

plugin::ItemPickResult PluginPromptService::askItem(plugin::ItemPickRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return {};
    QStringList items;
    // Items keep the plug-in's order, so the index that comes back maps straight onto
    // request.items.
    for (const std::string& item : request.items)
        items << qt(item);
    const prompt::ItemResult answer = p->askItem(
        parent, prompt::ItemRequest{request.id, qt(request.caption), qt(request.label), items, request.currentIndex});
    // A provider may answer an index the plug-in never listed.
    if (!answer.accepted || answer.index < 0 || static_cast<std::size_t>(answer.index) >= request.items.size())
        return {};
    return plugin::ItemPickResult{true, answer.index};
}

void PluginPromptService::showMessage(plugin::MessageRequest const& request, bool warning)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return;
    prompt::Request box;
    box.id = request.id;
    box.kind = warning ? prompt::Kind::Warning : prompt::Kind::Information;
    box.title = qt(request.caption);
    box.text = qt(request.text);
    // A message carries a single Ok button, which is also the default; the answer is not used.
    box.buttons = {prompt::ButtonSpec{prompt::Button::Ok, QString()}};
    box.defaultButton = prompt::Button::Ok;
    p->ask(parent, box);
}

void PluginPromptService::showWarning(plugin::MessageRequest const& request)
{
    showMessage(request, true);
}

void PluginPromptService::showInformation(plugin::MessageRequest const& request)
{
    showMessage(request, false);
}

bool PluginPromptService::askYesNo(plugin::QuestionRequest const& request)
{
    prompt::IProvider* p = currentProvider();
    if (!p)
        return false;
    prompt::Request box;
    box.id = request.id;
    box.kind = prompt::Kind::Question;
    box.title = qt(request.caption);
    box.text = qt(request.text);
    box.buttons = {prompt::ButtonSpec{prompt::Button::Yes, QString()},
                   prompt::ButtonSpec{prompt::Button::No, QString()}};
    // Any answer other than Yes counts as no.
    box.defaultButton = request.defaultYes ? prompt::Button::Yes : prompt::Button::No;
    return p->ask(parent, box) == prompt::Button::Yes;
}

} // namespace ZOQ
