#pragma once

#include <string>
#include <vector>

#include <QList>
#include <QUrl>

// What a drop of URLs on the window opens: its local files, without duplicates.
namespace ZOQ::filedrop {

struct DroppedItem {
    std::string path; // absolute path of a local file or folder; empty otherwise
    bool isLocalFile = false;
    bool isDirectory = false;
};

struct DropPlan {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

std::vector<DroppedItem> itemsFromUrls(const QList<QUrl>& urls);
DropPlan planDrop(const std::vector<DroppedItem>& items);
bool carriesOpenableFiles(const std::vector<DroppedItem>& items);

} // namespace ZOQ::filedrop
