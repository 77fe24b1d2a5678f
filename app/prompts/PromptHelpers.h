#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "prompts/PromptProvider.h"

class QWidget;

namespace ZOQ::prompt {

class QtPromptProvider;

// The provider a factory yields, or Qt's, made on first use, when there is no
// factory or it yields none.
class ProviderSource {
public:
    explicit ProviderSource(std::function<IProvider*()> factory);
    ~ProviderSource();
    IProvider* get();

private:
    std::function<IProvider*()> factory_;
    std::unique_ptr<QtPromptProvider> own_;
};

// A question with Yes (the default) and `decline`; true when Yes was pressed.
bool confirm(IProvider& provider, QWidget* parent, std::string id, const QString& title, const QString& text,
             Button decline = Button::No, const QString& details = {});

// A message with a single OK button.
void notify(IProvider& provider, QWidget* parent, std::string id, Kind kind, const QString& title, const QString& text);

} // namespace ZOQ::prompt
