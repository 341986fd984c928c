#pragma once

#include <QString>

// The program's own log as this layer reaches it: the log file sits above,
// so it hands its writer in (SetProgramLog). Until it has, or when it takes
// it back, messages go to the system log.
void WriteToProgramLog(const QString& message);

using ProgramLog = void (*)(const QString& message);
// Returns the previous writer; null sends messages to the system log.
ProgramLog SetProgramLog(ProgramLog log);
