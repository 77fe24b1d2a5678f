#pragma once

#include <memory>
#include <string>

#include "forms/DeclarativeFormBuilder.h"
#include "forms/DeclarativeSettingsBuffer.h"
#include "plugin/ISettingsRegistry.h"

namespace ZOQ {

// A plug-in preferences page built from a declarative form. Bound controls
// write into a buffer: `apply` commits it to the plug-in's store, `reset`
// (and so a cancelled dialog) drops it.
class DeclarativeSettingsPage final : public plugin::ISettingsPage {
public:
    using Deps = DeclarativeFormBuilder::Deps;

    DeclarativeSettingsPage(std::string category, std::string title, std::string form, Deps deps, std::string scope);
    ~DeclarativeSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    DeclarativeFormBuilder* form() const { return builder.get(); }
    bool hasPendingEdits() const { return buffer && buffer->hasPendingEdits(); }

private:
    void dropBuilder();

    std::string pageCategory;
    std::string pageTitle;
    std::string formJson;
    Deps deps;
    std::string pageScope;
    std::unique_ptr<DeclarativeSettingsBuffer> buffer;
    std::unique_ptr<DeclarativeFormBuilder> builder;
};

} // namespace ZOQ
