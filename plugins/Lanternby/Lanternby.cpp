/*
 * Plugin that adds the file-association settings page. initialize takes settings and logger from
 * the context, creates the platform backend, describes the running program, and registers a
 * FileAssociationPage, keeping the returned token. shutdown and the destructor drop that token
 * before the backend, because the page refers to the backend. The factory at the end makes the
 * plugin object.
 */
#include "plugins/Lanternby/Lanternby.h"

#include <QCoreApplication>
#include <QDir>

#include "plugins/Lanternby/FileAssociationPage.h"

namespace ZOQ::fileassoc {

namespace {

// Settings scope handed to the page and returned by its scope().
constexpr const char* kScope = "plugins/org.zoq.fileassociation";

} // namespace

Lanternby::~Lanternby()
{
    // The page borrows the backend: it goes first.
    pageToken.reset();
    backend.reset();
}

plugin::PluginInfo Lanternby::info() const
{
    return {"org.zoq.fileassociation",
            "File Associations",
            "1.0.1",
            "ZOQ",
            "Register Tarnwick as a handler for chosen file types from a Preferences page. On Windows it registers "
            "Tarnwick as a candidate and opens Windows Settings so you can confirm the default.",
            1,
            0};
}

bool Lanternby::initialize(plugin::IPluginContext& context)
{
    settings = &context.settings();
    logger = &context.logger();
    // The backend is made before the page, since the page's constructor takes a reference to it.
    backend = createAssociationBackend(*settings);
    // The executable path is that of the running program, in native separators, so registrations
    // point at this binary.
    appInfo = AppInfo{"ZOQ",
                      "Tarnwick",
                      "Tarnwick",
                      "ZOQ.AssocFile",
                      "Tarnwick Document",
                      QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString()};
    pageToken = context.settingsRegistry().registerPage(
        std::make_unique<FileAssociationPage>(*settings, *logger, kScope, *backend, appInfo));
    logger->log(plugin::LogLevel::Info, "File Associations plugin initialised (" + backend->platformName() + ").");
    return true;
}

void Lanternby::shutdown()
{
    // Same order as the destructor: the page goes before the backend it refers to, and then the
    // borrowed pointers are cleared.
    pageToken.reset();
    backend.reset();
    settings = nullptr;
    logger = nullptr;
}

} // namespace ZOQ::fileassoc

std::unique_ptr<ZOQ::plugin::IPlugin> FileAssociationFactory::create()
{
    return std::make_unique<ZOQ::fileassoc::Lanternby>();
}
