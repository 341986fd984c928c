#pragma once

#include <QtGlobal>

// A buffer of many megabytes about to be filled: in large pages, where the
// system allows, filling it takes a fault per 2 MB instead of one per 4 KB,
// and freeing it is cheaper. Nothing for smaller buffers.
void AdviseLargePages(char* data, qsizetype size);
