#pragma once

#include "foundation/collections/kl_index_set.h"

#include <QString>

#include <optional>

// The text form of an index set: its ranges in ascending order separated by
// single spaces, each "first" or "first-last". {1, 2, 3, 7, 9, 10} is
// "1-3 7 9-10"; the empty set is "".
QString archive(const KLIndexSet& set);

// Reads the text form back. A single trailing space is allowed; anything
// else that is not a well-formed list of 32-bit indexes and ascending ranges
// gives nullopt.
std::optional<KLIndexSet> initWithArchive(const QString& text);
