/*
 * Builds prompt records for the common yes/no question and the single-button message, and hands
 * each one to a provider the caller passes in. ProviderSource chooses that provider: it prefers
 * whatever the factory yields, and otherwise makes one Qt provider and keeps it for its own
 * lifetime.
 */
#include "prompts/PromptHelpers.h"

#include <utility>

#include "prompts/QtPromptProvider.h"

namespace ZOQ::prompt {

ProviderSource::ProviderSource(std::function<IProvider*()> factory)
    : factory_(std::move(factory))
{
}

ProviderSource::~ProviderSource() = default;

// The factory is asked again on every call. The Qt fallback is made only once and then reused, so
// its pointer stays valid until the source is destroyed.
IProvider* ProviderSource::get()
{
    if (factory_) {
        if (IProvider* provider = factory_())
            return provider;
    }
    if (!own_)
        own_ = std::make_unique<QtPromptProvider>();
    return own_.get();
}

bool confirm(IProvider& provider, QWidget* parent, std::string id, const QString& title, const QString& text,
             Button decline, const QString& details)
{
    Request request;
    request.id = std::move(id);
    request.kind = Kind::Question;
    request.title = title;
    request.text = text;
    request.informativeText = details;
    request.buttons = {{Button::Yes, QString()}, {decline, QString()}};
    request.defaultButton = Button::Yes;
    // Any answer other than Yes counts as a refusal, including None for a box closed without a
    // click.
    return provider.ask(parent, request) == Button::Yes;
}

void notify(IProvider& provider, QWidget* parent, std::string id, Kind kind, const QString& title, const QString& text)
{
    Request request;
    request.id = std::move(id);
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = {{Button::Ok, QString()}};
    request.defaultButton = Button::Ok;
    provider.ask(parent, request);
}

} // namespace ZOQ::prompt
