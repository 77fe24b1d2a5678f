#pragma once

#include <QString>

namespace ZOQ {

// The clipboard as the edit commands and the editor service see it.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(QString const& text) = 0;
    // Empty when the clipboard holds no HTML.
    virtual QString html() const = 0;
};

} // namespace ZOQ
