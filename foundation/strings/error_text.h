#pragma once

#include "platform/base/kl_error.h"

#include <QString>

// The text an alert shows for an error: its failure reason, else its
// description, else "An unknown error occurred.", with typographic quotes
// made straight, and ending as a sentence ends (a full stop where it has no
// stop of its own).
QString reason(const KLError& error);
