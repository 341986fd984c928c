#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The entry and change times of register rows as text: the same text as
// FormatTimeForApp and the same value as ParseDateAndTime, in whole seconds
// since 2001. A register file holds two of them per row, so the offset of
// local time from UTC is looked up once per day and kept for a few seconds;
// days on which the offset changes, and texts in any other form, go the
// general way.

// "-" for 0.
QString TimeStampText(uint64_t stamp);
// 0 for "-", for text that names no moment and for moments before 2001.
uint64_t TimeStampOfText(QStringView text);

// Drops the kept offsets (after the time zone changed).
void ForgetTimeZoneOffsets();
