#pragma once

#include <optional>
#include <string>

#include <QString>

#include "syntax/ColorizerDefinition.h"
#include "syntax/Theme.h"

namespace ZOQ::syntax {

class SyntaxCatalog;

// Reads and writes language definition and theme files. Stateless; every
// message begins with the source text given (a file path) and ": ".
class JsonSyntaxLoader {
public:
    static std::optional<ColorizerDefinition> parseColorizer(const std::string& json, const std::string& source,
                                                             LoadDiagnostics& diagnostics);
    static std::optional<Theme> parseTheme(const std::string& json, const std::string& source,
                                           LoadDiagnostics& diagnostics);
    static std::string serializeTheme(const Theme& theme);
    // Reads dir/colorizers/*.json and dir/themes/*.json into the catalogue.
    static void loadInto(const QString& dir, SyntaxCatalog& catalog, LoadDiagnostics& diagnostics);
};

} // namespace ZOQ::syntax
