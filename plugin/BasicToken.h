#pragma once

#include <cstdint>

#include "plugin/ITokenSink.h"

namespace ZOQ::plugin {

// A move-only value that owns one registration; destroying it releases the
// registration through the sink that issued it. The tag keeps tokens of
// different registries apart.
template <typename Tag>
class BasicToken {
public:
    BasicToken() noexcept = default;
    BasicToken(detail::ITokenSink* sink, std::uint64_t id) noexcept
        : sink_(sink)
        , id_(sink ? id : 0)
    {
    }

    BasicToken(BasicToken const&) = delete;
    BasicToken& operator=(BasicToken const&) = delete;

    BasicToken(BasicToken&& other) noexcept
        : sink_(other.sink_)
        , id_(other.id_)
    {
        other.sink_ = nullptr;
        other.id_ = 0;
    }

    BasicToken& operator=(BasicToken&& other) noexcept
    {
        if (this != &other) {
            reset();
            sink_ = other.sink_;
            id_ = other.id_;
            other.sink_ = nullptr;
            other.id_ = 0;
        }
        return *this;
    }

    ~BasicToken() { reset(); }

    // Releases the registration now. The fields are emptied before the sink is
    // called, so a second release, or one reached again from inside
    // releaseToken, does nothing.
    void reset() noexcept
    {
        if (sink_ == nullptr)
            return;
        detail::ITokenSink* sink = sink_;
        std::uint64_t id = id_;
        sink_ = nullptr;
        id_ = 0;
        sink->releaseToken(id);
    }

    detail::ITokenSink* sink() const noexcept { return sink_; }
    std::uint64_t id() const noexcept { return id_; }
    bool isLive() const noexcept { return sink_ != nullptr; }
    explicit operator bool() const noexcept { return isLive(); }

private:
    detail::ITokenSink* sink_ = nullptr;
    std::uint64_t id_ = 0;
};

struct CommandTokenTag {};
struct MenuTokenTag {};
struct SubscriptionTokenTag {};
struct ThemeCategoryTokenTag {};

using CommandToken = BasicToken<CommandTokenTag>;
using MenuToken = BasicToken<MenuTokenTag>;
using SubscriptionToken = BasicToken<SubscriptionTokenTag>;
using ThemeCategoryToken = BasicToken<ThemeCategoryTokenTag>;

} // namespace ZOQ::plugin
