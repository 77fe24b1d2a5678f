#pragma once

#include <QString>

namespace ZOQ {

// The folder of the shipped data beside an executable folder. With inBundle, the
// packaged layout: <prefix>/bin -> <prefix>/share/tarnwick on Linux
// (<bundle>/Contents/MacOS -> <bundle>/Contents/Resources on macOS); otherwise the
// folder unchanged.
QString resourceBaseFrom(const QString& folder, bool inBundle);

// The resource folder for an executable living in exeFolder: the packaged layout
// when it exists, else a "resources" folder beside the executable (a build tree),
// else the packaged layout all the same.
QString resourceDirBeside(const QString& exeFolder);

// The folder of the data shipped with the application: ZOQ_RESOURCE_DIR when set
// and non-empty, else resourceDirBeside the executable's folder. Computed afresh
// at every call; usable before the application object exists.
QString resourceDir();

} // namespace ZOQ
