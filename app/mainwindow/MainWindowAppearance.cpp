/*
 * Keeps editor colouring, interface theme, interface language and editor font in step with
 * settings and the desktop. Values under the app/ui and app/editor keys are read into the window's
 * private state. From there they are pushed to every view of every tab, to compare tabs and to the
 * plugin host's palette. The syntax controller must exist (createSyntaxController) before the
 * language and colouring steps do anything; without it they return early. A system colour-scheme
 * change leads, after a short delay, to one full reapplySyntaxToAllTabs pass.
 */
#include "mainwindow/MainWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include "mainwindow/MainWindowImpl.h"
#include "editor/CompletionWordIndex.h"
#include "editor/EditorFontChoice.h"
#include "editor/IEditorView.h"
#include "syntax/ColorScheme.h"
#include "syntax/SyntaxController.h"

namespace ZOQ {

namespace {

// Settings keys read by the methods below; kUiTheme holds "light", "dark" or any other value,
// which counts as following the system.
const QString kUiLanguage = QStringLiteral("app/ui/language");
const QString kUiTheme = QStringLiteral("app/ui/theme");
const QString kFontFamily = QStringLiteral("app/editor/fontFamily");
const QString kFontSize = QStringLiteral("app/editor/fontSize");

// False when the running application object is a plain QCoreApplication; font listing and scheme
// handling below need a GUI application.
bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// Applies the stored theme first, then loads the font; the watcher's scheme changes go through
// onSystemColorSchemeChanged, which ignores them while a light or dark theme is pinned in
// settings.
void MainWindow::initThemeAndFont()
{
    applyPersistedAppTheme();
    reloadEditorFontSettings();
    if (syntax::ColorSchemeWatcher* watcher = syntax::ColorSchemeWatcher::instance())
        connect(watcher, &syntax::ColorSchemeWatcher::colorSchemeChanged, this,
                [this] { onSystemColorSchemeChanged(); });
}

void MainWindow::createSyntaxController()
{
    // The controller is built even without settings and gets the raw settings pointer, which may
    // be null; the settings page is built only when settings exist.
    d->syntaxController = std::make_unique<SyntaxController>(d->settings.get(), &d->logger);
    if (d->settings)
        d->syntaxPage = std::make_unique<SyntaxSettingsPage>(*d->settings, d->syntaxController.get());
    // Fills the language menu held by the window when it is set, else the one from the built-in
    // menus.
    populateLanguageMenu(languageMenu ? languageMenu.data() : d->menus.languageMenu);
}

SyntaxController* MainWindow::syntaxController() const
{
    return d ? d->syntaxController.get() : nullptr;
}

// The font is applied even with no syntax controller; the language is applied only once one
// exists.
void MainWindow::attachSyntax(EditorTab& tab)
{
    if (!d || !tab.view)
        return;
    applyEditorFont(*tab.view);
    if (d->syntaxController)
        applyTabLanguageToView(tab, *tab.view);
}

void MainWindow::redetectLanguage(std::uint64_t documentId)
{
    if (!d || !d->syntaxController)
        return;
    // Every tab showing the document, and every view within each tab, gets its language resolved
    // again.
    forEachViewOfDocument(documentId, [this](EditorTab& tab) {
        for (IEditorView* view : viewsOfTab(tab))
            applyTabLanguageToView(tab, *view);
    });
}

void MainWindow::applySyntaxForPrint(IEditorView& printView, const IEditorView& source)
{
    if (d && d->syntaxController)
        d->syntaxController->applyForPrint(printView, source);
}

void MainWindow::reapplySyntaxToAllTabs()
{
    if (!d || !d->syntaxController)
        return;
    SyntaxController& controller = *d->syntaxController;
    // Reloading comes first so the catalogue check below sees the languages now available.
    controller.reload();
    // Plug-in languages join the fresh catalogue before any view is coloured.
    if (d->languageBridge)
        d->languageBridge->reapplyContributions();
    for (EditorTab* tab : allTabs()) {
        // A tab whose chosen language is still found keeps it; only ids the reloaded catalogue no
        // longer knows are dropped, before the views are recoloured.
        if (tab->hasChosenLanguage && !tab->chosenLanguageId.empty()
            && !controller.catalog().findById(tab->chosenLanguageId)) {
            // The chosen language is gone from the data folders: back to detection, for good.
            tab->hasChosenLanguage = false;
            tab->chosenLanguageId.clear();
        }
        for (IEditorView* view : viewsOfTab(*tab))
            applyTabLanguageToView(*tab, *view);
        // Only tabs with a chosen language have their indent resolved again, after their views
        // were recoloured.
        if (tab->hasChosenLanguage)
            resolveEffectiveIndent(tab->documentId);
    }
    // The language menu, compare panes and plugin palette all follow the reloaded catalogue and
    // theme.
    populateLanguageMenu(languageMenu);
    reapplyChromeToCompareTabs();
    publishActiveThemePalette();
}

void MainWindow::publishActiveThemePalette()
{
    if (!d || !d->pluginHost || !d->syntaxController)
        return;
    const syntax::Theme* theme = d->syntaxController->activeTheme();
    // With no active theme the plugin host receives an empty variant and an empty colour set.
    if (theme)
        d->pluginHost->setActiveThemePalette(theme->variant, theme->pluginColors);
    else
        d->pluginHost->setActiveThemePalette({}, {});
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event) {
        // Switching to another application leaves no preview hanging over it.
        if (event->type() == QEvent::ActivationChange && !isActiveWindow())
            hideAllMinimapPreviews();
        else if (event->type() == QEvent::LanguageChange)
            emit interfaceLanguageChanged();
    }
    // The base handler runs for every event, including the two handled above.
    QMainWindow::changeEvent(event);
}

void MainWindow::applyPersistedLanguage()
{
    if (!d || !d->translations || !d->settings)
        return;
    // A missing key gives the translations object an empty language string.
    d->translations->setLanguage(d->settings->value(kUiLanguage, QString()).toString());
}

void MainWindow::applyPersistedAppTheme()
{
    if (!d || !d->settings || !hasGuiApplication())
        return;
    syntax::ColorSchemeWatcher* watcher = syntax::ColorSchemeWatcher::instance();
    if (!watcher)
        return;
    const QString theme = d->settings->value(kUiTheme, QStringLiteral("system")).toString();
    // Any stored value other than "dark" or "light", including the default "system", maps to
    // Unknown.
    watcher->setPreferredColorScheme(theme == QLatin1String("dark")    ? syntax::ColorScheme::Dark
                                     : theme == QLatin1String("light") ? syntax::ColorScheme::Light
                                                                       : syntax::ColorScheme::Unknown);
}

void MainWindow::onSystemColorSchemeChanged()
{
    if (!d || !d->settings)
        return;
    const QString theme = d->settings->value(kUiTheme, QStringLiteral("system")).toString();
    // A pinned light or dark theme ignores desktop scheme changes.
    if (theme == QLatin1String("light") || theme == QLatin1String("dark"))
        return;
    // A desktop switch often comes as a burst of changes; one re-colour takes them all.
    if (colourSchemeRecolourPending)
        return;
    colourSchemeRecolourPending = true;
    // The flag stays set for 100 ms and calls within that window return above; three changes 20 ms
    // apart therefore give one reapply.
    QTimer::singleShot(100, this, [this] {
        colourSchemeRecolourPending = false;
        reapplySyntaxToAllTabs();
    });
}

void MainWindow::reloadEditorFontSettings()
{
    if (!d)
        return;
    std::string family;
    // 11 is used when there is no settings object and as the stored-size default.
    int size = 11;
    if (d->settings) {
        family = d->settings->value(kFontFamily, QString()).toString().toStdString();
        size = d->settings->value(kFontSize, 11).toInt();
    }
    // Without a GUI application the chooser gets empty lists of installed and system fixed
    // families, so only the stored values feed it.
    const editor::EditorFontChoice font = hasGuiApplication()
                                              ? editor::chooseEditorFont(family, size, editor::installedFontFamilies(),
                                                                         editor::systemFixedFontFamily())
                                              : editor::chooseEditorFont(family, size, {}, {});
    // The result is cached here; applyEditorFont reads these fields, so views change only when the
    // font is applied to them again.
    d->editorFontFamily = font.family;
    d->editorFontSize = font.size;
}

void MainWindow::applyEditorFont(IEditorView& view) const
{
    if (d)
        view.setFont(d->editorFontFamily, d->editorFontSize);
}

void MainWindow::applyEditorFontToAllTabs()
{
    // Reloads first so every view gets the current settings, then refreshes the edit actions of
    // the active document.
    reloadEditorFontSettings();
    for (EditorTab* tab : allTabs()) {
        for (IEditorView* view : viewsOfTab(*tab))
            applyEditorFont(*view);
    }
    updateEditActionsForActiveDoc();
}

completion::BufferDocuments MainWindow::completionBufferDocuments()
{
    // The returned function captures this and builds the list each time it is called, so it
    // reflects the documents open at that time.
    return [this] {
        std::vector<completion::BufferDocument> documents;
        if (!d)
            return documents;
        for (const std::uint64_t document : d->openDocumentIds()) {
            // Documents with no view are skipped; a document with no recorded revision keeps
            // whatever revision bufferDocumentFor gave it.
            if (const IEditorView* view = d->viewForDocument(document)) {
                documents.push_back(completion::bufferDocumentFor(document, *view));
                const auto revision = d->textRevisions.find(document);
                if (revision != d->textRevisions.end())
                    documents.back().revision = revision->second;
            }
        }
        return documents;
    };
}

} // namespace ZOQ
