#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "plugins/Calvenrook/engine/IThemeConverter.h"

namespace ZOQ::themeimport {

// Notepad++ style configuration files: a NotepadPlus root with GlobalStyles
// (editor colours) and LexerStyles (token colours per language).
class NppThemeConverter final : public IThemeConverter {
public:
    std::string formatId() const override { return "npp"; }
    std::string displayName() const override { return "Notepad++"; }
    std::vector<std::string> extensions() const override { return {"xml"}; }
    bool canHandle(const QString& path, const QByteArray& bytes) const override;
    ImportedTheme convert(const QByteArray& bytes, const QString& path,
                          const IncludeResolver& resolveInclude) const override;

    // The lines of the header comment that names author, licence and origin.
    static QList<QString> headerLines(const QString& text);
    // The attribution object read from header lines; work, when given,
    // receives the name of the work the theme is based on (or empty).
    static QJsonObject headerAttribution(const QList<QString>& lines, QString* work);
};

} // namespace ZOQ::themeimport
