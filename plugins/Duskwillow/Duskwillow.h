#pragma once

#include <QObject>

#include "plugin/IPluginFactory.h"

// The Markdown preview plug-in's entry: a live, scroll-synchronised preview
// of the active Markdown document in a dock panel.
class MarkdownPreviewFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
