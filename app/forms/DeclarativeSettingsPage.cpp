/*
 * Builds a settings page's form lazily from its JSON and binds it to a buffer over the plug-in's
 * store, not to the store itself, so edits wait for apply. A page without a settings store gets no
 * buffer, and apply then does nothing. reset throws away both the edits and the widgets, so the
 * next createWidget rebuilds the form from stored values.
 */
#include "forms/DeclarativeSettingsPage.h"

#include <utility>

#include <QWidget>

namespace ZOQ {

DeclarativeSettingsPage::DeclarativeSettingsPage(std::string category, std::string title, std::string form,
                                                 Deps formDeps, std::string scope)
    : pageCategory(std::move(category))
    , pageTitle(std::move(title))
    , formJson(std::move(form))
    , deps(std::move(formDeps))
    , pageScope(std::move(scope))
{
    if (deps.settings)
        buffer = std::make_unique<DeclarativeSettingsBuffer>(*deps.settings);
}

DeclarativeSettingsPage::~DeclarativeSettingsPage()
{
    dropBuilder();
}

// The widgets' change handlers write into the buffer, so widgets that still
// live somewhere go with their builder.
void DeclarativeSettingsPage::dropBuilder()
{
    if (!builder)
        return;
    if (QWidget* root = builder->root())
        delete root;
    builder.reset();
}

std::string DeclarativeSettingsPage::category() const
{
    return pageCategory;
}

std::string DeclarativeSettingsPage::title() const
{
    return pageTitle;
}

std::string DeclarativeSettingsPage::scope() const
{
    return pageScope;
}

QWidget* DeclarativeSettingsPage::createWidget(QWidget* parent)
{
    if (!builder || !builder->root()) {
        // If the form fails to parse, no widget is returned and any existing builder is kept.
        const std::optional<declarativeform::FormNode> node = declarativeform::parse(formJson, nullptr);
        if (!node)
            return nullptr;
        Deps buildDeps = deps;
        buildDeps.settings = buffer.get();
        auto fresh = std::make_unique<DeclarativeFormBuilder>(*node, std::move(buildDeps));
        // The old builder and its root widget go only after the new builder has been built.
        dropBuilder();
        builder = std::move(fresh);
    }
    QWidget* root = builder->root();
    if (!root)
        return nullptr;
    // Reparenting places the root in the caller's widget tree, but the builder keeps its pointer,
    // so dropBuilder deletes the root later.
    root->setParent(parent);
    return root;
}

void DeclarativeSettingsPage::apply()
{
    if (!buffer)
        return;
    buffer->commit();
    deps.settings->sync();
}

void DeclarativeSettingsPage::reset()
{
    // The next createWidget shows the stored values again.
    if (buffer)
        buffer->discard();
    dropBuilder();
}

} // namespace ZOQ
