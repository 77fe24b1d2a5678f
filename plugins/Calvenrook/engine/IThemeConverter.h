#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "plugins/Calvenrook/engine/ImportedTheme.h"

namespace ZOQ::themeimport {

// Maps a path relative to the converted file to that file's bytes, or to
// nothing when it cannot be read.
using IncludeResolver = std::function<std::optional<QByteArray>(const QString&)>;

// One source format. Converters hold no state and never throw: a failure
// travels in the result's error.
class IThemeConverter {
public:
    virtual ~IThemeConverter() = default;
    virtual std::string formatId() const = 0;
    virtual std::string displayName() const = 0;
    // Lower case, without the dot.
    virtual std::vector<std::string> extensions() const = 0;
    // A cheap test on the name and the raw bytes; no parsing.
    virtual bool canHandle(const QString& path, const QByteArray& bytes) const = 0;
    virtual ImportedTheme convert(const QByteArray& bytes, const QString& path,
                                  const IncludeResolver& resolveInclude) const = 0;
};

} // namespace ZOQ::themeimport
