#pragma once

#include "prompts/PromptProvider.h"

namespace ZOQ::prompt {

// Qt's message boxes, file dialogs and input dialogs, each run modally and
// destroyed before the call returns. Prompt ids are not looked at.
class QtPromptProvider final : public IProvider {
public:
    Button ask(QWidget* parent, Request const& request) override;
    QString askSaveAsPath(QWidget* parent, SaveAsRequest const& request) override;
    QStringList askOpenPaths(QWidget* parent, OpenRequest const& request) override;
    QString askDirectory(QWidget* parent, DirectoryRequest const& request) override;
    TextResult askText(QWidget* parent, TextRequest const& request) override;
    ItemResult askItem(QWidget* parent, ItemRequest const& request) override;
    ReviewResult reviewChanges(QWidget* parent, ReviewRequest const& request) override;
};

} // namespace ZOQ::prompt
