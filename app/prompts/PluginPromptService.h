#pragma once

#include <functional>

#include "prompts/PromptProvider.h"
#include "plugin/IPromptService.h"

class QWidget;

namespace ZOQ {

// Plug-ins' prompts, turned into the application's prompt records and asked
// of the window's current provider with the window as parent. Without a
// provider every prompt answers as cancelled and shows nothing.
class PluginPromptService final : public plugin::IPromptService {
public:
    using ProviderFunction = std::function<prompt::IProvider*()>;

    PluginPromptService(QWidget* parent, ProviderFunction provider);

    std::string askDirectory(plugin::DirectoryRequest const& request) override;
    std::string askOpenPath(plugin::OpenFileRequest const& request) override;
    std::vector<std::string> askOpenPaths(plugin::OpenFileRequest const& request) override;
    std::string askSavePath(plugin::SaveFileRequest const& request) override;
    std::optional<std::string> askText(plugin::TextInputRequest const& request) override;
    plugin::ItemPickResult askItem(plugin::ItemPickRequest const& request) override;
    void showWarning(plugin::MessageRequest const& request) override;
    void showInformation(plugin::MessageRequest const& request) override;
    bool askYesNo(plugin::QuestionRequest const& request) override;

    void showMessage(plugin::MessageRequest const& request, bool warning);

private:
    prompt::IProvider* currentProvider() const;

    QWidget* parent;
    ProviderFunction provider;
};

} // namespace ZOQ
