#pragma once

#include <QString>

namespace ZOQ::platform {

// Whether the path is a folder (not a symbolic link) owned by the current
// user, with no rights for group or others; the reason in *why when not.
bool isPrivateFolder(const QString& path, QString* why = nullptr);

// What becomes of an existing folder of this user that others may enter.
enum class OpenFolder { Refuse, Close };

// Makes the folder private to the current user: created with mode 0700 (its
// missing parents as usual); an existing one of this user that others may
// enter is refused or, with OpenFolder::Close, stripped of the rights of group
// and others. A folder of another user, or a symbolic link, is refused. False
// with the reason in *error when no private folder can be had there.
bool makePrivateFolder(const QString& path, OpenFolder open, QString* error = nullptr);

} // namespace ZOQ::platform
