// Keymap files a user imports on the shortcut page, applied to a registry
// that knows one command; the saved overrides go to a private settings file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "commands/ShortcutRegistry.h"

namespace {

struct Registry {
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("keymap.ini")), QSettings::IniFormat};
    QAction action{QStringLiteral("Save")};
    ZOQ::ShortcutRegistry registry{settings};
};

Registry* registry = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    registry = new Registry;
    registry->registry.bind("file.save", &registry->action, QStringLiteral("File"), ZOQ::ShortcutScope::Window,
                            QKeySequence(QStringLiteral("Ctrl+S")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString json = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    registry->registry.importKeymap(json);
    registry->registry.staleOverrideIds();
    registry->registry.exportKeymap();
    registry->registry.rows();
    return 0;
}
