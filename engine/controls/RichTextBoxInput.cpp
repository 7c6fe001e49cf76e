// Scrolling, selection, the caret, the input method, the clipboard, links
// and deleting runs. Placeholder bodies until this half is built: each does
// nothing (or answers "none"), so the box links and lays out text.
#include "engine/controls/RichTextBox.h"

void RichTextBox::CreateScrollBars() {}
void RichTextBox::UpdateScrollBars() {}
void RichTextBox::FollowContent() {}
void RichTextBox::DeleteBackward() {}
void RichTextBox::DeleteForward() {}
void RichTextBox::DeleteRunAt(int) {}
void RichTextBox::DeleteRuns(RichTextRun*, RichTextRun*) {}
void RichTextBox::DeleteRun(RichTextRun*) {}
void RichTextBox::RemoveObjectRun(uint32_t, int) {}
bool RichTextBox::OpenLink(std::string_view) { return false; }
void RichTextBox::ScrollLineUp() {}
void RichTextBox::ScrollLineDown() {}
void RichTextBox::OnMouseMove(int, int) {}
void RichTextBox::OnDrag(int, int) {}
void RichTextBox::OnMouseDown(int, int) {}
void RichTextBox::OnMouseUp(int, int) {}
void RichTextBox::OnKeyDown(int, int) {}
void RichTextBox::OnDoubleClick(int, int) {}
void RichTextBox::OnFocusLost() {}
CanvasObject* RichTextBox::GetCaret() { return caret_; }
void RichTextBox::PlaceCaret(RichTextRun* run) { caretRun_ = run; }
void RichTextBox::HideCaret() {}
void RichTextBox::ResetCursor() {}
RichPoint RichTextBox::ToContentPoint(RichPoint point) const { return point; }
void RichTextBox::ScrollToEnd() {}
void RichTextBox::SyncScrollPosition() {}
void RichTextBox::ScrollTo(int) {}
void RichTextBox::ScrollUpByLines() {}
void RichTextBox::ScrollDownByLines() {}
void RichTextBox::CaretLeft() {}
void RichTextBox::CaretRight() {}
void RichTextBox::CaretUp() {}
void RichTextBox::CaretDown() {}
void RichTextBox::SelectWord(int, int) {}
void RichTextBox::CopySelection() {}
void RichTextBox::PasteText() {}
void RichTextBox::OpenLinkAtRun(RichTextRun*) {}
void RichTextBox::SetSelectable(bool) {}
void RichTextBox::ClearSelection() {}
RichTextRun* RichTextBox::RunAtPoint(RichPoint) const { return nullptr; }
RichTextRun* RichTextBox::InsertPositionAt(RichPoint) const { return nullptr; }
RichTextRun* RichTextBox::InsertPositionAtOrAfter(RichPoint) const { return nullptr; }
void RichTextBox::DrawSelection() {}
HyperlinkElement* RichTextBox::FindLinkElement(const RichTextRun*) const { return nullptr; }
