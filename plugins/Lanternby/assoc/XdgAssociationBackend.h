#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "plugins/Lanternby/assoc/AssociationBackend.h"

namespace ZOQ::fileassoc {

// The freedesktop backend: an extension's type comes from the shared MIME
// database, the default application from the mimeapps.list files, and a new
// default is set with `xdg-mime default` and then read back. The handler a
// type had before is kept in the plug-in's settings under
// "previousHandlers/<MIME type>" and restored while its desktop file exists.
// A default belongs to the MIME type, so extensions of one type change
// together and any of them gives the type back.
class XdgAssociationBackend final : public IAssociationBackend {
public:
    struct Options {
        QString desktopId = QStringLiteral("tarnwick.desktop");
        QString xdgMime = QStringLiteral("xdg-mime");
        int timeoutMs = 10000;
    };

    explicit XdgAssociationBackend(plugin::ISettings& settings);
    XdgAssociationBackend(plugin::ISettings& settings, Options options);

    bool isSupported() const override;
    std::string platformName() const override;
    BackendResult registerExtensions(AppInfo const& info, std::vector<std::string> const& extensions) override;
    BackendResult unregisterExtensions(AppInfo const& info, std::vector<std::string> const& extensions) override;
    BackendResult openSystemDefaultsUi() override;
    AssociationStatus queryStatus(AppInfo const& info, std::string const& extension) const override;

    // The MIME type of files with this extension; nothing when the database
    // knows none.
    static std::optional<QString> typeForExtension(std::string const& extension);
    static std::string previousHandlerKey(QString const& mimeType);

private:
    // Empty on success, else why the defaults could not be written.
    std::string runXdgMimeDefault(QString const& desktopId, QStringList const& mimeTypes, int timeoutMs) const;
    bool desktopFileInstalled() const;

    plugin::ISettings& settings;
    Options options;
};

std::string joinExtensions(std::vector<std::string> const& list);
std::string refusedDetail(std::vector<std::string> const& list, std::string const& reason);
std::string restoreFailureDetail(std::vector<std::string> const& list);

} // namespace ZOQ::fileassoc
