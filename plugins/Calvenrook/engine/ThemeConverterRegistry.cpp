/*
 * Keeps an ordered list of owned converters and answers lookups by trying them in that order.
 * Detection asks canHandle, lookup by id compares formatId, and allExtensions merges every
 * converter's extensions without repeats. makeDefaultRegistry builds the standard two-entry list.
 */
#include "plugins/Calvenrook/engine/ThemeConverterRegistry.h"

#include <algorithm>

#include "plugins/Calvenrook/engine/NppThemeConverter.h"
#include "plugins/Calvenrook/engine/VsCodeThemeConverter.h"

namespace ZOQ::themeimport {

ThemeConverterRegistry& ThemeConverterRegistry::add(std::unique_ptr<IThemeConverter> converter)
{
    // Returns the registry either way so that calls can be chained, as makeDefaultRegistry does.
    if (converter)
        converters_.push_back(std::move(converter));
    return *this;
}

const IThemeConverter* ThemeConverterRegistry::find(const QString& path, const QByteArray& bytes) const
{
    for (const auto& converter : converters_) {
        if (converter->canHandle(path, bytes))
            return converter.get();
    }
    return nullptr;
}

const IThemeConverter* ThemeConverterRegistry::byId(const std::string& formatId) const
{
    for (const auto& converter : converters_) {
        if (converter->formatId() == formatId)
            return converter.get();
    }
    return nullptr;
}

std::vector<std::string> ThemeConverterRegistry::allExtensions() const
{
    std::vector<std::string> all;
    for (const auto& converter : converters_) {
        // extensions() returns a temporary vector, so its strings can be moved out. The linear
        // search keeps the first occurrence and its position.
        for (std::string& extension : converter->extensions()) {
            if (std::find(all.begin(), all.end(), extension) == all.end())
                all.push_back(std::move(extension));
        }
    }
    return all;
}

ThemeConverterRegistry makeDefaultRegistry()
{
    ThemeConverterRegistry registry;
    registry.add(std::make_unique<NppThemeConverter>()).add(std::make_unique<VsCodeThemeConverter>());
    return registry;
}

} // namespace ZOQ::themeimport
