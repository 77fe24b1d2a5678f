/*
 * Declares the comparison document tab, which wraps a DiffCompareView and reports its title,
 * tooltip, modified state and session parameters, and the factory that builds such tabs from
 * string open parameters.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "plugin/IDocumentTypeRegistry.h"

namespace ZOQ {

class DiffCompareView;
class IEditorView;
class ShortcutRegistry;
namespace prompt {
class IProvider;
}

// One comparison as a document tab of the type "diff-compare".
class DiffCompareTab final : public plugin::IDocumentTab {
public:
    // The paths a tab writes into its session parameters, so the comparison can be rebuilt from
    // the files later.
    struct SessionState {
        std::string leftPath;
        std::string rightPath;
        std::string syntaxPath;
    };

    DiffCompareTab(DiffCompareView* view, std::string title, std::string tooltip, SessionState session);
    ~DiffCompareTab() override;

    QWidget* nativeWidget() override;
    std::string title() const override { return title_; }
    std::string tooltip() const override { return tooltip_; }
    plugin::TabModifiedState modifiedState() const override;
    // The tab offers no save of its own; the view saves each side separately.
    plugin::TabSaveCapability saveCapability() const override { return plugin::TabSaveCapability::None; }
    bool canClose() override;
    plugin::DocumentTabOpenParams sessionParams() const override;

    DiffCompareView* view() const { return view_; }

private:
    // Becomes null if the view is destroyed elsewhere, and every use checks for that.
    QPointer<DiffCompareView> view_;
    std::string title_;
    std::string tooltip_;
    SessionState session_;
};

// Builds compare tabs from their open parameters ("leftPath", "rightPath",
// "syntaxPath", "leftTitle", "rightTitle", "leftText", "rightText",
// "ignoreWhitespace", "ignoreCase", "tooltip").
class DiffCompareTabFactory final : public plugin::IDocumentTabFactory {
public:
    using ViewPairCallback = std::function<void(IEditorView* left, IEditorView* right, const std::string& syntaxPath)>;
    using PromptSource = std::function<prompt::IProvider*()>;

    // prompts may be empty; the views then use their own prompt fallback.
    DiffCompareTabFactory(ViewPairCallback onViewPair, ShortcutRegistry* shortcuts, PromptSource prompts = {});

    std::unique_ptr<plugin::IDocumentTab> create(plugin::DocumentTabOpenParams const& params) override;

private:
    ViewPairCallback onViewPair_;
    ShortcutRegistry* shortcuts_ = nullptr;
    PromptSource prompts_;
};

} // namespace ZOQ
