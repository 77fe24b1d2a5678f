#pragma once

#include "services/IClipboard.h"

namespace ZOQ {

// The application clipboard (not the selection).
class QtClipboard final : public IClipboard {
public:
    QString text() const override;
    void setText(QString const& text) override;
    QString html() const override;
};

} // namespace ZOQ
