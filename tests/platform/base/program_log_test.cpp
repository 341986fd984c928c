#include "platform/base/program_log.h"

#include "platform/base/system_log.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList g_programLines;

void CatchProgramLine(const QString& message) {
    g_programLines.append(message);
}

// The writer handed in takes every message in the system log's place; taken
// back, the system log has them again.
TEST(ProgramLog, GoesToTheWriterHandedInElseToTheSystemLog) {
    QStringList systemLines;
    SetSystemLogInterceptor([&](const QString& message) { systemLines.append(message); });
    g_programLines.clear();
    const ProgramLog previous = SetProgramLog(&CatchProgramLine);
    WriteToProgramLog(QStringLiteral("to the program's log"));
    EXPECT_EQ(SetProgramLog(nullptr), &CatchProgramLine);
    WriteToProgramLog(QStringLiteral("to the system log"));
    SetProgramLog(previous);
    SetSystemLogInterceptor({});
    EXPECT_EQ(g_programLines, QStringList{QStringLiteral("to the program's log")});
    EXPECT_EQ(systemLines, QStringList{QStringLiteral("to the system log")});
}

}  // namespace
