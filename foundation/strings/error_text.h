#pragma once

#include "platform/kl_error.h"

#include <QString>

// The text an alert shows for an error: its failure reason, else its
// description, else "An unknown error occurred.", with typographic quotes
// made straight.
QString reason(const KLError& error);
