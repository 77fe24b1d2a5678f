#pragma once

#include <QObject>

#include "plugin/IPluginFactory.h"

// The document statistics plug-in's entry: live counts of the active
// document and its selection in a dock panel and the status bar.
class DocumentStatsFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
