/*
 * Provides a test double for the prompt provider: each method records its request and returns a
 * value the test set beforehand, or for ask one computed by a scripted function, so service tests
 * can drive prompts without dialogs and inspect afterwards what was requested.
 */
#pragma once

// What the tests of the window's plug-in UI services share: the services'
// recording logger and a prompt provider that answers from a script
// instead of showing dialogs.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "prompts/PromptProvider.h"
#include "app/services/serviceplugin/ServiceTestSupport.h"
#include "plugin/ILogger.h"

namespace uitest {

using RecordingLogger = servicetest::RecordingLogger;

// Answers each prompt with the scripted function and writes down what was asked.
class ScriptedProvider final : public ZOQ::prompt::IProvider {
public:
    using Button = ZOQ::prompt::Button;
    // The parent is recorded as well, so a test can check which widget a prompt belongs to; with
    // no answer function set, every prompt returns Button::None.
    Button ask(QWidget* parent, ZOQ::prompt::Request const& request) override
    {
        parents.push_back(parent);
        asked.push_back(request);
        return answer ? answer(request) : Button::None;
    }
    // The file, folder, text and item methods return whatever the matching public field holds at
    // call time, the same value on every call until the test changes it.
    QString askSaveAsPath(QWidget*, ZOQ::prompt::SaveAsRequest const& request) override
    {
        saveRequests.push_back(request);
        return savePath;
    }
    QStringList askOpenPaths(QWidget*, ZOQ::prompt::OpenRequest const& request) override
    {
        openRequests.push_back(request);
        return openPaths;
    }
    QString askDirectory(QWidget*, ZOQ::prompt::DirectoryRequest const& request) override
    {
        directoryRequests.push_back(request);
        return directory;
    }
    ZOQ::prompt::TextResult askText(QWidget*, ZOQ::prompt::TextRequest const& request) override
    {
        textRequests.push_back(request);
        return textResult;
    }
    ZOQ::prompt::ItemResult askItem(QWidget*, ZOQ::prompt::ItemRequest const& request) override
    {
        itemRequests.push_back(request);
        return itemResult;
    }
    // Reviews are neither recorded nor scripted and always return a default-constructed result.
    ZOQ::prompt::ReviewResult reviewChanges(QWidget*, ZOQ::prompt::ReviewRequest const&) override { return {}; }

    // Set by the test; left empty, ask falls back to Button::None.
    std::function<Button(ZOQ::prompt::Request const&)> answer;
    QString savePath;
    QStringList openPaths;
    QString directory;
    ZOQ::prompt::TextResult textResult;
    ZOQ::prompt::ItemResult itemResult;
    // parents and asked grow together, one entry per ask call, so the same index pairs a request
    // with the parent it was asked over.
    std::vector<QWidget*> parents;
    std::vector<ZOQ::prompt::Request> asked;
    std::vector<ZOQ::prompt::SaveAsRequest> saveRequests;
    std::vector<ZOQ::prompt::OpenRequest> openRequests;
    std::vector<ZOQ::prompt::DirectoryRequest> directoryRequests;
    std::vector<ZOQ::prompt::TextRequest> textRequests;
    std::vector<ZOQ::prompt::ItemRequest> itemRequests;
};

} // namespace uitest
