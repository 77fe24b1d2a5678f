#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Orvanthe/engine/SnippetController.h"
#include "plugins/Orvanthe/engine/SnippetFiles.h"
#include "plugins/Orvanthe/engine/SnippetStore.h"

namespace ZOQ::snippets {

// Snippets: the shipped and the user's snippets expand on Tab and appear in
// the completion list, the Snippets settings page edits the user's own, and
// "File/New from Template..." starts a document from a file template.
class Orvanthe final : public plugin::IPlugin {
public:
    ~Orvanthe() override;

    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    void newFromTemplate();
    std::string saveUser(std::vector<Snippet> list);
    void report(const std::vector<LoadProblem>& problems);
    void release();

    plugin::ILogger* logger = nullptr;
    plugin::IEditorService* editor = nullptr;
    plugin::IPromptService* prompts = nullptr;
    SnippetStore store;
    std::filesystem::path userDir;
    std::unique_ptr<SnippetController> controller;
    plugin::SnippetProviderToken expansionToken;
    std::unique_ptr<SnippetCompletionProvider> completionProvider;
    plugin::CompletionProviderToken completionToken;
    plugin::SettingsPageToken pageToken;
    std::vector<FileTemplate> templates;
    plugin::CommandToken commandToken;
    plugin::MenuToken menuToken;
};

} // namespace ZOQ::snippets

class SnippetsFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
