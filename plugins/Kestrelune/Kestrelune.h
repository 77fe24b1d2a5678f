#pragma once

#include <QObject>

#include "plugin/IPluginFactory.h"

// The HTML preview plug-in's entry: the active document rendered as a web
// page in a dock panel, with PHP files run or served by PHP.
class HtmlPreviewFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
