#pragma once

#include <QByteArray>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>

#include <optional>

// The stored forms of the print font and the page setup in the user
// defaults. Readers answer nullopt for data they cannot use, so a damaged
// setting falls back to its default instead of printing on nonsense.

// The font's description text (QFont::toString) as UTF-8.
QByteArray FontToData(const QFont& font);
// Null for empty data, a description Qt cannot read or a size that is not
// positive.
std::optional<QFont> FontFromData(const QByteArray& data);

// Page size (id, and the size in points for a custom size), orientation and
// margins in points, as compact JSON. A record of an earlier release, whose
// margins were never printed with, reads with the default margins.
QByteArray PageLayoutToData(const QPageLayout& layout);
// Null for anything but a complete record of a page that has room to print
// on inside its margins.
std::optional<QPageLayout> PageLayoutFromData(const QByteArray& data);

// Left, top, right and bottom, in points: what a page setup starts with.
QMarginsF DefaultPrintMargins();
// The default margins for the paper as it lies: narrowed in proportion on
// paper narrower than A5, so that small paper keeps room for the register.
QMarginsF DefaultPrintMarginsFor(const QPageSize& size, QPageLayout::Orientation orientation);
// The printer's default paper (by the locale without a printer), landscape,
// with the default margins for it.
QPageLayout DefaultPrintLayout();

// The least length across and down that the margins leave to print on, in
// points: one inch, a few lines of the register at its smallest.
inline constexpr double kLeastPrintableLength = 72.0;
// Whether the margins leave kLeastPrintableLength across and down.
bool HasRoomToPrint(const QPageLayout& layout);
