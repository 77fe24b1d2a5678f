#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::plugin {

// Every request begins with the id that names the question for the
// application and the caption (window title).
struct DirectoryRequest {
    std::string id;
    std::string caption;
    std::string initialPath;
    std::string filter;
};

struct OpenFileRequest {
    std::string id;
    std::string caption;
    std::string initialPath;
    std::string filter; // the dialog's file-type filter
};

struct SaveFileRequest {
    std::string id;
    std::string caption;
    std::string initialPath;
    std::string filter;
};

struct TextInputRequest {
    std::string id;
    std::string caption;
    std::string label;
    std::string initialText;
};

struct ItemPickRequest {
    std::string id;
    std::string caption;
    std::string label;
    std::vector<std::string> items;
    std::int32_t currentIndex = 0;
};

struct MessageRequest {
    std::string id;
    std::string caption;
    std::string text;
};

struct QuestionRequest {
    std::string id;
    std::string caption;
    std::string text;
    bool defaultYes = false;
};

struct ItemPickResult {
    bool accepted = false;
    std::int32_t index = -1; // -1 when not accepted
};

// Modal questions and file dialogs, parented to the main window. Cancelling
// gives an empty string or list, no value, or not accepted with index -1.
class IPromptService {
public:
    virtual ~IPromptService() = default;
    virtual std::string askDirectory(DirectoryRequest const& request) = 0;
    virtual std::string askOpenPath(OpenFileRequest const& request) = 0;
    virtual std::vector<std::string> askOpenPaths(OpenFileRequest const& request) = 0;
    virtual std::string askSavePath(SaveFileRequest const& request) = 0;
    virtual std::optional<std::string> askText(TextInputRequest const& request) = 0;
    virtual ItemPickResult askItem(ItemPickRequest const& request) = 0;
    virtual void showWarning(MessageRequest const& request) = 0;
    virtual void showInformation(MessageRequest const& request) = 0;
    virtual bool askYesNo(QuestionRequest const& request) = 0;
};

} // namespace ZOQ::plugin
