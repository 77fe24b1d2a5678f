#pragma once

#include <QString>

class QSettings;

namespace ZOQ {

class QtLogger;

// The Diagnostics folder of the per-user application data location (the temporary
// folder followed by ZOQ/Diagnostics when there is none). Nothing is created here.
QString diagnosticsDirectory();

// Configures the logger for a run: the log/ settings, the environment, then the
// --log option (when it names a level), the rotating file log/zoq.log in the
// diagnostics folder when enabled, and Qt's message handler.
void configureLogger(QtLogger& logger, QSettings& settings, const QString& logLevelOption,
                     const QString& diagnosticsFolder);

} // namespace ZOQ
