#pragma once

#include <string_view>

class QString;
class QUrl;

namespace ZOQ::editor {

// The desktop's "open this URL" service. The process has one; tests put in
// their own to see what would have been opened.
class IDesktopOpener {
public:
    virtual ~IDesktopOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

// The opener in use (the Qt one unless replaced).
IDesktopOpener& desktopOpener();
// Replaces the opener; null puts the Qt one back. Returns the previous one
// (null when it was the Qt one). The caller keeps ownership.
IDesktopOpener* setDesktopOpener(IDesktopOpener* opener);

// Whether a local file would be run rather than shown when handed to the
// desktop: an executable file or a desktop launcher.
bool isLaunchableFile(const QString& path);

// Opens an openable URL text (parsed tolerantly). A file: URL of a launchable
// file is never run: its folder is opened instead.
bool openUrlWithDesktop(std::string_view url);

} // namespace ZOQ::editor
