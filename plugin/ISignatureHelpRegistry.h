#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct SignatureHelpRequest {
    std::uint64_t doc = 0;
    std::int64_t position = 0; // caret byte offset
    std::string languageId;    // the view's colorizer id; empty when none
};

struct SignatureHelp {
    std::string label;               // empty means no help
    std::int32_t highlightStart = 0; // the active parameter within label
    std::int32_t highlightEnd = 0;
};

// Replies once, now or later; an empty label means nothing to show.
class ISignatureHelpProvider {
public:
    virtual ~ISignatureHelpProvider() = default;
    virtual void requestSignatureHelp(SignatureHelpRequest const& request,
                                      std::function<void(SignatureHelp)> reply) = 0;
};

struct SignatureHelpProviderTokenTag {};
using SignatureHelpProviderToken = BasicToken<SignatureHelpProviderTokenTag>;

class ISignatureHelpRegistry {
public:
    virtual ~ISignatureHelpRegistry() = default;
    // The provider is borrowed and must outlive the token.
    virtual SignatureHelpProviderToken registerProvider(ISignatureHelpProvider& provider) = 0;
};

} // namespace ZOQ::plugin
