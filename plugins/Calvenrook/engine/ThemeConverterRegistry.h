#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/Calvenrook/engine/IThemeConverter.h"

namespace ZOQ::themeimport {

// The converters in the order they are asked: the first that accepts a file wins.
class ThemeConverterRegistry {
public:
    ThemeConverterRegistry() = default;
    ThemeConverterRegistry(ThemeConverterRegistry&&) noexcept = default;
    ThemeConverterRegistry& operator=(ThemeConverterRegistry&&) noexcept = default;
    ThemeConverterRegistry(const ThemeConverterRegistry&) = delete;
    ThemeConverterRegistry& operator=(const ThemeConverterRegistry&) = delete;

    // A null converter is ignored.
    ThemeConverterRegistry& add(std::unique_ptr<IThemeConverter> converter);
    const IThemeConverter* find(const QString& path, const QByteArray& bytes) const;
    const IThemeConverter* byId(const std::string& formatId) const;
    // Every converter's extensions in registry order, each once.
    std::vector<std::string> allExtensions() const;

private:
    std::vector<std::unique_ptr<IThemeConverter>> converters_;
};

// The Notepad++ converter, then the VS Code converter.
ThemeConverterRegistry makeDefaultRegistry();

} // namespace ZOQ::themeimport
