/*
 * Installs Qt translators for a language given by tag or taken from the system's first
 * user-interface language. setLanguage first removes whatever was installed and builds a fallback
 * chain: the full locale, then the bare language, with pt_BR added after Portuguese entries. It
 * then installs catalogs in order: Qt's own, the application's, then those of each plug-in folder.
 * For each catalog prefix the first chain entry that loads and installs wins. m_translators owns
 * every installed translator so that uninstallAll and the destructor can remove them from the
 * application.
 */
#include "shell/TranslationManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shared/ResourceDir.h"

namespace ZOQ {

namespace {

// "pt-PT" gives ["pt_PT", "pt"] and "de" gives ["de"]; an underscore at position 0 adds no
// language entry.
QStringList expandLocaleTag(const QString& tag)
{
    QString name = tag;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (name.isEmpty())
        return {};
    QStringList list{name};
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    if (underscore > 0) {
        const QString language = name.left(underscore);
        if (!list.contains(language))
            list.append(language);
    }
    return list;
}

// pt_BR goes right after the last Portuguese entry unless pt_PT or pt_BR is already present.
// ["pt_AO", "pt"] becomes ["pt_AO", "pt", "pt_BR"], and a chain without Portuguese is left as it
// is.
void addPortugueseFallback(QStringList& list)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& entry = list.at(i);
        if (entry == QLatin1String("pt_PT") || entry == QLatin1String("pt_BR"))
            return;
        if (entry == QLatin1String("pt") || entry.startsWith(QLatin1String("pt_")))
            last = i;
    }
    if (last >= 0)
        list.insert(last + 1, QStringLiteral("pt_BR"));
}

// Chain entries are expanded again, so every name is tried in every folder, in order. A translator
// that loads but does not install is destroyed and the search goes on. nullptr means no entry
// matched.
std::unique_ptr<QTranslator> loadFirstCatalog(const QString& prefix, const QStringList& chain,
                                              const QStringList& folders)
{
    for (const QString& entry : chain) {
        for (const QString& name : expandLocaleTag(entry)) {
            const QString fileName = prefix + QLatin1Char('_') + name;
            for (const QString& folder : folders) {
                auto translator = std::make_unique<QTranslator>();
                if (translator->load(fileName, folder) && QCoreApplication::installTranslator(translator.get()))
                    return translator;
            }
        }
    }
    return nullptr;
}

// The distinct prefixes of the *.qm files of a folder (the base name before the
// first "_"), in listing order.
QStringList catalogPrefixes(const QString& folder)
{
    QStringList prefixes;
    // An unsorted listing, so the order of prefixes follows the file system.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.qm")}, QDir::Files | QDir::NoDotAndDotDot,
                                                           QDir::Unsorted);
    for (const QFileInfo& file : files) {
        // "app_de.qm" has the base name "app_de" and gives the prefix "app"; "_de.qm" keeps "_de",
        // since an underscore at position 0 is not cut.
        QString prefix = file.completeBaseName();
        const qsizetype underscore = prefix.indexOf(QLatin1Char('_'));
        if (underscore > 0)
            prefix.truncate(underscore);
        if (!prefix.isEmpty() && !prefixes.contains(prefix))
            prefixes.append(prefix);
    }
    return prefixes;
}

} // namespace

TranslationManager::TranslationManager() = default;

TranslationManager::~TranslationManager()
{
    uninstallAll();
}

void TranslationManager::uninstallAll()
{
    for (const auto& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    // Each translator is destroyed only after the loop above has removed it from the application.
    while (!m_translators.empty())
        m_translators.pop_back();
}

QStringList TranslationManager::installedCatalogs() const
{
    QStringList files;
    for (const auto& translator : m_translators)
        files.append(translator->filePath());
    return files;
}

QStringList TranslationManager::localeChainFor(const QString& tag)
{
    QStringList chain = expandLocaleTag(tag);
    addPortugueseFallback(chain);
    return chain;
}

QString TranslationManager::coreTranslationsDir()
{
    return resourceDir() + QStringLiteral("/Translations");
}

QString TranslationManager::pluginsTranslationsRoot()
{
    return resourceDir() + QStringLiteral("/Plugins/Translations");
}

void TranslationManager::setLanguage(const QString& tag)
{
    uninstallAll();
    QStringList chain;
    if (!tag.isEmpty()) {
        chain = localeChainFor(tag);
    } else {
        // Only the first UI language is used; later ones are not tried.
        const QStringList uiLanguages = QLocale::system().uiLanguages();
        if (!uiLanguages.isEmpty()) {
            chain = expandLocaleTag(uiLanguages.first());
            addPortugueseFallback(chain);
        }
    }
    // With no chain the language name comes from the system locale, and no catalog can match an
    // empty chain.
    m_language = chain.isEmpty() ? QLocale::system().name() : chain.first();
    loadQtCatalogs(chain);
    loadCoreCatalogs(chain);
    loadPluginCatalogs(chain);
    // An explicit tag sets the default locale from the chain's first entry, e.g. "de-DE" gives
    // QLocale("de_DE").
    QLocale::setDefault(tag.isEmpty() ? QLocale::system() : QLocale(m_language));
}

void TranslationManager::loadQtCatalogs(const QStringList& chain)
{
    // Qt's catalogs are looked for in Qt's own translations path first, then in the application's
    // folder.
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath), coreTranslationsDir()};
    // qtbase and qt are looked up separately, so both can end up installed.
    for (const QString& prefix : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
        if (auto translator = loadFirstCatalog(prefix, chain, folders))
            m_translators.push_back(std::move(translator));
    }
}

void TranslationManager::loadCoreCatalogs(const QStringList& chain)
{
    loadCatalogsIn(coreTranslationsDir(), chain);
}

void TranslationManager::loadPluginCatalogs(const QStringList& chain)
{
    const QString root = pluginsTranslationsRoot();
    if (!QFileInfo(root).isDir())
        return;
    // Each subfolder of the root is searched as one plug-in's catalog folder, in the file system's
    // order.
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& folder : folders)
        loadCatalogsIn(folder.absoluteFilePath(), chain);
}

void TranslationManager::loadCatalogsIn(const QString& folder, const QStringList& chain)
{
    if (!QFileInfo(folder).isDir())
        return;
    for (const QString& prefix : catalogPrefixes(folder)) {
        if (auto translator = loadFirstCatalog(prefix, chain, {folder}))
            m_translators.push_back(std::move(translator));
    }
}

} // namespace ZOQ
