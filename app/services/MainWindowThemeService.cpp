/*
 * Forwards plug-in theme requests to the syntax controller, which keeps the themes, the active
 * theme id and the preview, and calls the re-colour callback after each change that succeeds.
 * Setting the active theme clears any preview first. Ending a preview does nothing unless the
 * active theme is a preview copy. An id other than "auto" must name a catalogue theme, or the
 * request fails with a warning and nothing changes.
 */
#include "services/MainWindowThemeService.h"

#include <utility>

#include <QString>

#include "syntax/SyntaxController.h"

namespace ZOQ {
namespace {

// The controller shows a preview exactly when its active theme is its own
// copy rather than one of the catalogue's themes.
bool previewRunning(const SyntaxController& controller)
{
    const syntax::Theme* active = controller.activeTheme();
    // The check compares pointers: a catalogue theme is found as the same object, so a different
    // or null result for the same id means the active theme is a separate copy.
    return active && controller.catalog().findTheme(active->id) != active;
}

} // namespace

MainWindowThemeService::MainWindowThemeService(SyntaxController& controller, std::function<void()> recolourCallback,
                                               plugin::ILogger* logger)
    : controller_(controller)
    , recolour_(std::move(recolourCallback))
    , logger_(logger)
{
}

std::vector<plugin::ThemeSummary> MainWindowThemeService::themes() const
{
    std::vector<plugin::ThemeSummary> out;
    for (const syntax::ThemeEntry& entry : controller_.themes())
        out.push_back({entry.id, entry.name, entry.variant, controller_.isBuiltIn(QString::fromStdString(entry.id))});
    return out;
}

std::string MainWindowThemeService::activeThemeId() const
{
    return controller_.activeThemeId().toStdString();
}

bool MainWindowThemeService::setActiveTheme(std::string_view id)
{
    // "auto" skips the catalogue lookup; any other id must already be installed.
    if (id != "auto" && !controller_.catalog().findTheme(id)) {
        if (logger_)
            logger_->log(plugin::LogLevel::Warning,
                         "Themes: a plugin asked for the unknown theme '" + std::string(id) + "'; nothing changed.");
        return false;
    }
    // The preview is dropped before the switch, because a preview stays the active theme until it
    // is cleared.
    controller_.setPreviewTheme(std::nullopt);
    // A string_view need not end in a null character, so the conversion is given an explicit
    // length.
    controller_.setActiveThemeId(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    recolour();
    return true;
}

bool MainWindowThemeService::installTheme(std::string_view json)
{
    const bool installed = controller_.installTheme(json);
    // A failed install leaves the colours alone, so there is nothing to repaint.
    if (installed)
        recolour();
    return installed;
}

bool MainWindowThemeService::previewTheme(std::string_view json)
{
    std::optional<syntax::Theme> theme = controller_.parseTheme(json);
    // A JSON text that does not parse leaves any running preview in place.
    if (!theme)
        return false;
    controller_.setPreviewTheme(std::move(theme));
    recolour();
    return true;
}

void MainWindowThemeService::endPreview()
{
    // Only a running preview has colours to take back.
    if (!previewRunning(controller_))
        return;
    controller_.setPreviewTheme(std::nullopt);
    recolour();
}

void MainWindowThemeService::recolour()
{
    // An empty callback is skipped, so the service also works with no window to repaint.
    if (recolour_)
        recolour_();
}

} // namespace ZOQ
