#pragma once

#include <cstdint>

struct DocRecord;
struct PaneRecord;
struct ParaProps;

// Adds a centred and a right tab for header tabs. Answers the text width, or
// the paragraph's last tab word when it already holds 25 tabs.
uint32_t AddHeaderTabs(DocRecord* doc, PaneRecord* pane, ParaProps* para);
