#pragma once
// Geometry of runs shared by the two files of the box's input half.
#include "engine/controls/RichTextBox.h"

// The height of the run's line: runs sit on their line's bottom.
int RichLineHeight(const RichTextRun& run);

// Whether the run's cell holds a content point: from its left edge to past
// its spacing, and from its line top to below the line gap under it.
bool RichCellHolds(const RichTextBox& box, const RichTextRun& run, RichPoint point);

// Whether a comes before b in the list from `first`; null is the end, after
// every run.
bool RichRunPrecedes(const RichTextRun* first, const RichTextRun* a, const RichTextRun* b);
