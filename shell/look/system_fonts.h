#pragma once

#include <QFont>

// The interface's fonts at the platform's standard sizes, in points (one
// point a device-independent pixel, like every length of the self-drawn
// views). They stand in for the process environment's system fonts.
const QFont& SystemFont();       // 13 points
const QFont& SmallSystemFont();  // 11 points
