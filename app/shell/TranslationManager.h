#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class QTranslator;

namespace ZOQ {

// Installs the translation catalogs of Qt, of the application and of the plug-ins for
// one language, following a chain of fallback locales, and sets the default QLocale.
class TranslationManager {
public:
    TranslationManager();
    ~TranslationManager();
    TranslationManager(const TranslationManager&) = delete;
    TranslationManager& operator=(const TranslationManager&) = delete;

    // A locale name such as de, de_DE, de-DE or pt-BR; empty means the system's
    // user-interface language. Replaces whatever an earlier call installed.
    void setLanguage(const QString& tag);
    void uninstallAll();

    QString language() const { return m_language; }
    // The files of the installed catalogs, in installation order.
    QStringList installedCatalogs() const;

    static QStringList localeChainFor(const QString& tag);
    static QString coreTranslationsDir();
    static QString pluginsTranslationsRoot();

    void loadQtCatalogs(const QStringList& chain);
    void loadCoreCatalogs(const QStringList& chain);
    void loadPluginCatalogs(const QStringList& chain);

private:
    void loadCatalogsIn(const QString& folder, const QStringList& chain);

    QString m_language;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace ZOQ
