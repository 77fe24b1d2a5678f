#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace ZOQ::plugin {

enum class StatusLevel : std::int32_t {
    Info = 0,
    Warning = 1,
    Error = 2,
};

// A permanent segment of the status bar; destroying it removes it.
class IStatusSegment {
public:
    virtual ~IStatusSegment() = default;
    virtual void setText(std::string_view text) = 0;
    virtual void setVisible(bool visible) = 0;
};

class IStatusBar {
public:
    virtual ~IStatusBar() = default;
    // The main window's message policy decides which submitted message is shown.
    virtual void showMessage(std::string_view text, int timeoutMs, StatusLevel level) = 0;
    virtual void clearMessage() = 0;
    // Segments are ordered by ascending priority.
    virtual std::unique_ptr<IStatusSegment> addSegment(std::string_view id, int priority) = 0;
};

} // namespace ZOQ::plugin
