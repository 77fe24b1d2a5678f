// The library's entry: the host's discovery reads the metadata, and loading
// the library hands it this factory.
#include <memory>

#include <QObject>

#include "plugin/IPluginFactory.h"
#include "plugins/Gannetholm/Gannetholm.h"

class FolderCompareFactory : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "Gannetholm.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)
public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override
    {
        return std::make_unique<ZOQ::foldercompare::Gannetholm>();
    }
};

#include "FolderCompareFactory.moc"
