#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "plugin/ISignatureHelpRegistry.h"

namespace ZOQ {

class IEditorView;

// A typed "(" or "," asks the signature-help providers and shows the reply as
// a call tip; ")" closes it. Replies older than the latest trigger, or for a
// view that is gone, are dropped.
class SignatureHelpController {
public:
    using Reply = std::function<void(plugin::SignatureHelp)>;
    using RequestFunction = std::function<void(plugin::SignatureHelpRequest const&, Reply)>;

    explicit SignatureHelpController(RequestFunction request);
    ~SignatureHelpController();

    SignatureHelpController(const SignatureHelpController&) = delete;
    SignatureHelpController& operator=(const SignatureHelpController&) = delete;

    void onCharTyped(IEditorView& view, std::uint64_t doc, std::int32_t character);
    void dismiss(IEditorView& view);
    std::uint64_t generation() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace ZOQ
