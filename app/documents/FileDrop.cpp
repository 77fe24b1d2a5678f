/*
 * Turns dropped URLs into file and folder paths to open. itemsFromUrls resolves each local URL to
 * an absolute path and records whether it is a directory. planDrop sorts the paths into files and
 * folders without duplicates. carriesOpenableFiles tells whether at least one plain file is among
 * them.
 */
#include "documents/FileDrop.h"

#include <algorithm>

#include <QFileInfo>

namespace ZOQ::filedrop {

std::vector<DroppedItem> itemsFromUrls(const QList<QUrl>& urls)
{
    std::vector<DroppedItem> items;
    items.reserve(static_cast<std::size_t>(urls.size()));
    for (const QUrl& url : urls) {
        DroppedItem item;
        item.isLocalFile = url.isLocalFile();
        if (item.isLocalFile) {
            const QFileInfo info(url.toLocalFile());
            item.path = info.absoluteFilePath().toStdString();
            item.isDirectory = info.isDir();
        }
        items.push_back(std::move(item));
    }
    return items;
}

DropPlan planDrop(const std::vector<DroppedItem>& items)
{
    DropPlan plan;
    for (const DroppedItem& item : items) {
        // Non-local URLs have an empty path and are skipped; a duplicate path is kept once, in
        // first-seen order.
        if (!item.isLocalFile || item.path.empty())
            continue;
        std::vector<std::string>& list = item.isDirectory ? plan.folders : plan.files;
        if (std::find(list.begin(), list.end(), item.path) == list.end())
            list.push_back(item.path);
    }
    return plan;
}

bool carriesOpenableFiles(const std::vector<DroppedItem>& items)
{
    return !items.empty() && !planDrop(items).files.empty();
}

} // namespace ZOQ::filedrop
