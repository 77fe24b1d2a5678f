#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "forms/DeclarativeForm.h"
#include "pluginhost/IDeclarativeUiBridge.h"

class QTextBrowser;
class QUrl;

namespace ZOQ {

// Builds the Qt widgets of a parsed form and serves them while they live:
// values by control id, "settings:" bindings to a settings store, and the
// form's click and change handlers.
class DeclarativeFormBuilder {
public:
    using Deps = plugin_host::IDeclarativeUiBridge::FormDeps;

    DeclarativeFormBuilder(declarativeform::FormNode const& root, Deps deps);
    ~DeclarativeFormBuilder();

    DeclarativeFormBuilder(const DeclarativeFormBuilder&) = delete;
    DeclarativeFormBuilder& operator=(const DeclarativeFormBuilder&) = delete;

    QWidget* root() const { return rootWidget.data(); }
    std::optional<std::string> getValue(std::string_view id) const;
    // Sets a value without reporting a change or writing a setting.
    bool setValue(std::string_view id, std::string_view value);
    bool appendValue(std::string_view id, std::string_view text);
    std::vector<std::string> allIds() const;
    void deleteRoot();

    // Transcript links open in the system browser only for these schemes.
    static bool isOpenableLink(const QUrl& url);

private:
    struct Control {
        declarativeform::ControlKind kind = declarativeform::ControlKind::Label;
        QPointer<QWidget> widget;
        std::string binds;
        bool markdown = true;
        std::string transcript;
    };

    QWidget* build(declarativeform::FormNode const& node);
    Control* find(std::string_view id) const;
    static void renderTranscript(QTextBrowser* browser, const std::string& text, bool markdown);

    QPointer<QWidget> rootWidget;
    Deps deps;
    std::unordered_map<std::string, std::unique_ptr<Control>> controls;
};

namespace declarativeform {
// The settings key of a "settings:" binding; empty when the text binds nothing.
std::string bindingKey(std::string_view binds);
// A decimal integer with an optional leading "-"; reading stops at the first
// other character. No value without a digit or outside the 64-bit range.
std::optional<std::int64_t> readLeadingInteger(std::string_view text);
} // namespace declarativeform

} // namespace ZOQ
