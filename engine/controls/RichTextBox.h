#pragma once
// The engine's multi-style text view: a control holding a list of runs (one
// character each, or one embedded object), laid out into lines inside a view
// rectangle, drawn into a text canvas above a background canvas, with older
// lines trimmed away beyond a maximum.
//
//   background canvas (the body)
//     text canvas (every run is drawn here; embedded objects attach to it)
//       selection canvas (selectable boxes only)
//         caret canvas (created on first use)
//     scroll bars
//
// Text arrives as markup (RichTextMarkup.h): each AppendText is parsed into
// a pending batch of runs, laid out continuing the open last line, trimmed to
// the maximum lines and rendered by a deferred request that merges the
// redraws of one 5 ms window. Rendering copies unchanged character pixels
// from the render cache (the previous text canvas) instead of drawing them
// again.
//
// The store and appending (RichTextBox.cpp), layout and trimming
// (RichTextBoxLayout.cpp), drawing (RichTextBoxRender.cpp) and markup
// (RichTextBoxMarkup.cpp) are one half; scrolling, selection, the caret, the
// input method, the clipboard, links and deleting are the other
// (RichTextBoxInput.cpp; the caret, its keys and deleting in
// RichTextBoxCaret.cpp). Runs live in a fixed-cell pool; FreeRun is the one
// door through which a run leaves, and it forgets every caret, selection and
// hover reference to what it frees.
//
// Construct, add to a scene (SceneObject::AddObject), then Create. UI thread
// only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ControlObject.h"
#include "engine/ImageRef.h"
#include "engine/MemoryPool.h"
#include "engine/controls/RichTextMarkup.h"
#include "engine/controls/RichTextMarkupStyle.h"

class CanvasObject;
class HyperlinkElement;
class ScrollBarControl;

// Box flags.
inline constexpr uint32_t RTB_SCROLL_BARS = 0x1;
inline constexpr uint32_t RTB_FOLLOW_CARET = 0x2;  // keep the caret (or the end) in view after changes
inline constexpr uint32_t RTB_SELECTABLE = 0x4;    // mouse selection, keys, selection canvas
inline constexpr uint32_t RTB_EXTRA_OBJECT = 0x8;  // a derived class's extra object
inline constexpr uint32_t RTB_BACK_IMAGE = 0x100;
inline constexpr uint32_t RTB_BACK_COLOR = 0x200;
inline constexpr uint32_t RTB_LINKS = 0x400;             // links active
inline constexpr uint32_t RTB_URL_LOAD = 0x800;          // "url_load=" goes to OnUrlLoad
inline constexpr uint32_t RTB_HORIZONTAL = 0x2000;       // one line, scrolled sideways
inline constexpr uint32_t RTB_EDITING = 0x4000;          // text goes in at the caret, no render cache
inline constexpr uint32_t RTB_GROW = 0x8000;             // the box grows with its content
inline constexpr uint32_t RTB_PASSWORD = 0x10000;        // "*" for every byte
inline constexpr uint32_t RTB_RENDER_AT_ONCE = 0x20000;  // render now instead of deferred
inline constexpr uint32_t RTB_HISTORY = 0x40000;         // entered-line history (input box)
inline constexpr uint32_t RTB_HIDE_ON_FOCUS_LOST = 0x80000;
inline constexpr uint32_t RTB_CHANGE_HOOK = 0x100000;  // submit after every edit (input box)
inline constexpr uint32_t RTB_INITIAL_FLAGS = RTB_FOLLOW_CARET | RTB_BACK_COLOR;

// Messages a box takes besides input.
inline constexpr uint32_t RTB_MSG_RENDER = 80000002;    // render with the cache (the deferred request)
inline constexpr uint32_t RTB_MSG_COPY = 80000003;      // copy the selection
inline constexpr uint32_t RTB_MSG_RESERVED = 80000004;  // goes to an empty operation
inline constexpr uint32_t RTB_MSG_CLEAR = 80000005;
inline constexpr uint32_t RTB_MSG_OPEN_SPELLED = 80000006;  // param1: a run of a spelled-out link
inline constexpr uint32_t RTB_MSG_OPEN_LINK = 80000007;     // param1: heap copy of the target (malloc), freed here
inline constexpr uint32_t RTB_MSG_APPEND_FREE = 80000008;   // param1: heap GBK markup (malloc), freed here
// Sent to embedded objects: param1, param2 = the view width and height.
inline constexpr uint32_t RTB_MSG_RESIZE_ELEMENT = 1050;

// The cache y after Clear: far from any scroll position, so the first render
// copies nothing.
inline constexpr int kRichNoCacheY = 0xf000000;

// One character or embedded object; a cell of the box's run pool. Lives only
// in memory.
struct RichTextRun {
    int32_t x = 0;        // left edge in content coordinates
    int32_t y = 0;        // top edge: line top + line height - height (runs sit on the line's bottom)
    uint16_t width = 0;   // single byte: font height / 2; double byte: font height; object: its width
    uint16_t height = 0;  // font height, or the object's height
    int32_t lineTop = 0;
    int32_t spacing = 0;                 // pixels after the run
    uint32_t flags = 0;                  // RUN_* (RichTextMarkupStyle.h)
    char content[4] = {};                // the character's 1 or 2 bytes, or the object id
    uint32_t colour = 0;                 // COLORREF
    const RichFaceName* face = nullptr;  // an entry of the box's face table
    RichTextRun* next = nullptr;

    uint32_t GetObjectId() const;
    void SetObjectId(uint32_t id);
    // The character's bytes (empty for an object run).
    std::string_view Text() const;
    int32_t Bottom() const { return y + height; }
    int32_t Right() const { return x + width; }
    bool IsVisible() const { return (flags & RUN_HIDDEN) == 0; }
};
static_assert(sizeof(RichTextRun) == 48, "seven 32-bit words, two 16-bit ones and two pointers");

struct RichPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const RichPoint&, const RichPoint&) = default;
};

class RichTextBox : public ControlObject {
public:
    RichTextBox();
    // The pool, the cache and the strings go with the box; embedded objects
    // and link elements are destroyed through the engine.
    ~RichTextBox() override;

    // SceneObject operations replaced.
    void MoveTo(double x, double y) override;
    void MoveBy(double dx, double dy) override;
    void Scale(double sx, double sy) override;
    void SetDraggable(int draggable) override;
    int OnEvent(const EngineMessage& message) override;

    // Slot order.
    virtual void Create(int width, int height, uint32_t flags, int ownerWord);
    virtual void CreateExtra() {}
    virtual void CreateScrollBars();
    virtual void DrawBackground();
    virtual void LayoutView(int width, int height);
    virtual void Refresh() { RequestRender(); }
    virtual void SetMaxLines(int lines);
    virtual void SetBoxSize(int width, int height);
    virtual void SetBackColor(uint32_t colour);
    virtual void SetBackImage(const char* name);
    virtual void DrawBackgroundPicture(const ImageRef* image, int x, int y, int w, int h);
    // Markup hooks: the engine's keys by default; a dialect replaces them.
    virtual bool ApplyTag(std::string_view tag);
    virtual bool ParseObjectTag(std::string_view tag);
    // Copies the name (cut at 31 bytes) into the next face-table entry; false
    // when the table is full.
    [[nodiscard]] virtual bool AddFontFace(std::string_view name);
    virtual int GetViewWidth() const { return viewWidth_; }
    virtual int GetViewHeight() const { return viewHeight_; }
    // z for embedded objects: text canvas z + 0.01.
    virtual double GetObjectZ() const;
    virtual int GetRunCount() const { return runCount_; }
    // AppendText, then free (the text came from malloc).
    virtual void AppendTextAndFree(char* text);
    virtual void AppendText(std::string_view text);
    virtual void AppendObject(SceneObject* object);
    virtual void ParseMarkup(std::string_view text);
    virtual void FollowContent();
    virtual void RequestRender();
    virtual void DeleteBackward();
    virtual void DeleteForward();
    virtual void DeleteRunAt(int index);
    // Deletes from `from` up to `to` (exclusive; to == from deletes one run).
    virtual void DeleteRuns(RichTextRun* from, RichTextRun* to);
    virtual void DeleteRun(RichTextRun* run);
    virtual void RemoveObjectRun(uint32_t objectId, int destroyObject);
    virtual void HideRun(int index);
    virtual void ShowRun(int index);
    virtual void ShowAllRuns();
    // The one way a run leaves the list's memory: destroys its object or link
    // element, drops their link-map entries, forgets the caret, selection and
    // hover references to it and returns the cell.
    virtual void FreeRun(RichTextRun* run);
    virtual void Clear();
    virtual void UpdateScrollBars();
    // True when the target passed validation and the opener started.
    virtual bool OpenLink(std::string_view target);
    virtual void ScrollLineUp();
    virtual void ScrollLineDown();
    // "url_load=": 0 in the box, so the tag goes on to ParseObjectTag.
    virtual int OnUrlLoad(std::string_view text, std::string_view target, int flag,
                          std::optional<std::string_view> extra);
    // Screen coordinates.
    virtual void OnMouseMove(int x, int y);
    virtual void OnDrag(int x, int y);
    virtual void OnMouseDown(int x, int y);
    virtual void OnMouseUp(int x, int y);
    virtual void OnKeyDown(int key, int extra);
    virtual void OnDoubleClick(int x, int y);
    virtual void OnFocusLost();
    virtual CanvasObject* GetCaret();
    // The caret stands before `run`; null is the end.
    virtual void PlaceCaret(RichTextRun* run);
    virtual void HideCaret();
    virtual void OnSpelledLinkHover() {}
    virtual void ResetCursor();
    virtual void Render(bool useCache);
    // Screen to content coordinates.
    virtual RichPoint ToContentPoint(RichPoint point) const;
    virtual void TrimLines();
    // Lays out up to `count` runs from `first`, starting at (x, y); returns
    // where the next run goes.
    virtual RichPoint LayoutRuns(int x, int y, RichTextRun* first, int count);

    // Style defaults that every markup call starts from.
    void SetTextMargins(int left, int top);
    void SetTextColor(uint32_t colour);
    void SetFontSize(int px);
    void SetMaxFontSize(int px) { maxFontSize_ = px; }
    // Stores -|px|: that many pixels between lines.
    void SetLineSpacing(int px);
    void SetCharacterSpacing(int px) { charSpacing_ = px; }
    void SetExtraBottomSpace(int px) { extraBottom_ = px; }
    void EnableLinks(bool on);
    void ScrollToEnd();
    void SyncScrollPosition();

    // Run building (pending batch).
    // One character at the start of text in the current style; the bytes it
    // took (a lead byte with nothing after it is dropped: 1).
    size_t AppendCharacter(std::string_view text);
    // An object run for the object, not yet in the batch.
    RichTextRun* InsertObject(SceneObject* object);
    // Adds the run to the end of the pending batch.
    void AppendRun(RichTextRun* run);
    void LayoutPendingRuns();
    // The first visible run whose line holds content y, or null.
    RichTextRun* FindRunAt(int y) const;
    RichTextRun* GetLastRun() const { return lastRun_; }
    RichTextRun* GetFirstRun() const { return firstRun_; }
    void UpdateViewport();
    void ResizeEmbeddedObjects();
    // An existing key keeps its entry.
    void MapRunPosition(RichTextRun* run, uint32_t objectId);
    // Line breaks, content size and run count from the list as it stands.
    void RecountMetrics();
    // Cuts the list before `run` (null: cuts nothing off the end) and moves
    // the layout cursor and the open line to where `run` stood, so that what
    // is linked next is laid out from there; the run count drops by the runs
    // cut off, which the caller frees or links back (LinkTail). Returns the
    // run before the cut, or null when the list is now empty.
    RichTextRun* CutListBefore(RichTextRun* run);
    // Links a chain of runs after the last run.
    void LinkTail(RichTextRun* first);
    bool IsInList(const RichTextRun* run) const;
    // The view rectangle in screen coordinates.
    Rect ViewRect() const;
    // The pixels between two lines of height h: A(h) - h as a double.
    double LineGap(int height) const;
    // y of the line after a line of height h starting at y.
    int NextLineY(int y, int height) const;

    // Scrolling, selection, caret and clipboard (RichTextBoxInput.cpp,
    // RichTextBoxCaret.cpp).
    void ScrollTo(int position);
    void ScrollUpByLines();
    void ScrollDownByLines();
    void CaretLeft();
    void CaretRight();
    void CaretUp();
    void CaretDown();
    void SelectWord(int x, int y);
    void CopySelection();
    void PasteText();
    void OpenLinkAtRun(RichTextRun* run);
    void SetSelectable(bool on);
    void ClearSelection();
    // Point tests in content coordinates over the visible runs.
    RichTextRun* RunAtPoint(RichPoint point) const;
    RichTextRun* InsertPositionAt(RichPoint point) const;
    RichTextRun* InsertPositionAtOrAfter(RichPoint point) const;
    // Draws the highlight between the anchor and the current point.
    void DrawSelection();
    // Draws the highlight of the selection as it stands (after a scroll or
    // a render), however it was made.
    void PaintSelection();
    // The selection's text: characters' bytes, embedded objects' plain text.
    std::string GetSelectedText() const;
    // Deletes the selected runs, places the caret where they were, renders.
    void DeleteSelectedRuns();
    // Selects from `from` up to `to` (exclusive; null: the end): the anchor
    // and current points are set to their edges, so the highlight drawn
    // again from the points after a render or a scroll stays the same.
    void SelectRuns(RichTextRun* from, RichTextRun* to);
    // The link element of a hyperlink run, or null.
    HyperlinkElement* FindLinkElement(const RichTextRun* run) const;

    // State for the input half, derived boxes and checks.
    uint32_t GetBoxFlags() const { return boxFlags_; }
    void SetBoxFlags(uint32_t flags) { boxFlags_ = flags; }
    int GetOwnerWord() const { return ownerWord_; }
    int GetMaxLines() const { return maxLines_; }
    int GetLineBreaks() const { return lineBreaks_; }
    int GetMaxFontSize() const { return maxFontSize_; }
    double GetLineSpacing() const { return lineSpacing_; }
    int GetContentTop() const { return contentTop_; }
    int GetContentHeight() const { return contentHeight_; }
    int GetContentWidth() const { return contentWidth_; }
    int GetScrollX() const { return scrollX_; }
    int GetScrollY() const { return scrollY_; }
    int GetCacheY() const { return cacheY_; }
    RichPoint GetLayoutCursor() const { return cursor_; }
    int GetOpenLineHeight() const { return openLineHeight_; }
    RichPoint GetMargins() const { return RichPoint{marginLeft_, marginTop_}; }
    bool IsRenderPending() const { return renderPending_; }
    uint32_t GetRenderTime() const { return renderTime_; }
    const RichTextStyle& GetStyle() const { return style_; }
    RichTextStyle& Style() { return style_; }
    const RichFaceTable& GetFaceTable() const { return faces_; }
    const std::map<const RichTextRun*, uint32_t>& GetLinkMap() const { return linkMap_; }
    const MemoryPool& GetRunPool() const { return runPool_; }
    const std::vector<uint32_t>& GetDrawnObjects() const { return drawnObjects_; }
    const std::vector<uint32_t>& GetRenderCache() const { return renderCache_; }
    CanvasObject* GetBackgroundCanvas() const { return background_; }
    CanvasObject* GetTextCanvas() const { return text_; }
    CanvasObject* GetSelectionCanvas() const { return selection_; }
    RichTextRun* GetCaretRun() const { return caretRun_; }
    RichTextRun* GetSelectionStart() const { return selStart_; }
    RichTextRun* GetSelectionEnd() const { return selEnd_; }
    bool HasSelection() const { return selStart_ != nullptr; }
    bool IsSelecting() const { return selecting_; }
    HyperlinkElement* GetHoveredLink() const { return hoveredLink_; }
    ScrollBarControl* GetVerticalBar() const { return vbar_; }
    ScrollBarControl* GetHorizontalBar() const { return hbar_; }
    bool IsVerticalBarShown() const { return vbarShown_; }
    bool IsHorizontalBarShown() const { return hbarShown_; }

protected:
    // The engine's own key handlers, for a dialect that adds keys.
    bool ApplyEngineTag(std::string_view tag);
    bool ParseEngineObjectTag(std::string_view tag);

    // Members the input half and derived boxes work on (each is described at
    // its declaration below).
    CanvasObject* background_ = nullptr;  // the body; registered, destroyed through the engine
    CanvasObject* text_ = nullptr;        // attached to the background
    CanvasObject* selection_ = nullptr;   // box flag 0x4 only; attached to the text canvas
    CanvasObject* caret_ = nullptr;       // created on first use; attached to the selection canvas
    uint32_t boxFlags_ = RTB_INITIAL_FLAGS;
    int ownerWord_ = 0;
    int maxLines_ = 1000;
    int lineBreaks_ = 0;  // completed lines
    int runCount_ = 0;
    int maxFontSize_ = 1000;
    int extraBottom_ = 0;       // added below the content
    double lineSpacing_ = 0.2;  // >= 0: factor of the line height; < 0: -pixels
    int charSpacing_ = 0;       // after a single-byte run, twice after a double-byte run or object
    // First run of each hyperlink -> id of its HyperlinkElement.
    std::map<const RichTextRun*, uint32_t> linkMap_;
    RichTextRun* pendingFirst_ = nullptr;  // the batch of the current append, not yet linked or laid out
    RichTextRun* pendingLast_ = nullptr;
    int pendingCount_ = 0;
    bool renderPending_ = false;
    uint32_t renderTime_ = 0;  // engine time of the last render
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    int viewWidth_ = 0;  // the text area: requested size less a shown bar
    int viewHeight_ = 0;
    std::string backImageName_;  // with box flag 0x100
    int marginLeft_ = 0;
    int marginTop_ = 0;
    int contentTop_ = 0;  // y of the first kept line
    int scrollX_ = 0;     // content point at the view's top-left
    int scrollY_ = 0;
    int cacheY_ = kRichNoCacheY;  // scroll y of the render cache
    int contentHeight_ = 0;       // content top to the bottom of the last line
    int contentWidth_ = 0;
    MemoryPool runPool_;
    std::vector<uint32_t> drawnObjects_;  // embedded objects the last render attached
    RichTextStyle style_;                 // current font height, face, colour and style bits
    std::vector<uint32_t> renderCache_;   // view width x height pixels of the last render
    int cacheWidth_ = 0;
    int cacheHeight_ = 0;
    RichPoint cursor_;        // where the next appended run goes
    int openLineHeight_ = 0;  // height of the last, unfinished line
    RichTextRun* firstRun_ = nullptr;
    RichTextRun* lastRun_ = nullptr;
    RichTextRun* caretRun_ = nullptr;  // the caret stands before it; null: at the end
    RichTextRun* selStart_ = nullptr;
    RichTextRun* selEnd_ = nullptr;            // exclusive
    RichPoint cacheValid_;                     // runs at or before it may come from the render cache
    HyperlinkElement* hoveredLink_ = nullptr;  // not owned: the engine destroys link elements
    RichPoint selAnchor_;                      // content coordinates
    RichPoint selCurrent_;
    bool selecting_ = false;
    bool isTextInputOn_ = false;  // this box started the input method and has not stopped it
    RichFaceTable faces_;
    ScrollBarControl* vbar_ = nullptr;  // registered children; destroyed through the engine
    ScrollBarControl* hbar_ = nullptr;
    bool vbarShown_ = false;
    bool hbarShown_ = false;
    SceneObject* extra_ = nullptr;  // destroyed when box flag 0x8 is cleared
    uint32_t caretColour_ = 0;
    RichTextRun* openLineFirst_ = nullptr;  // first run of the open last line (null: found by its top)

private:
    class Markup;
    friend class Markup;

    static std::unique_ptr<Markup> MakeMarkup(RichTextBox& box);
    void ApplyFlags(uint32_t flags);
    // Before an append: a selection is replaced (editing) or the caret goes to the end.
    void MakeRoomForAppend();
    RichTextRun* NewRun();
    RichTextRun* FindLineStart(int lineTop, RichTextRun* stop) const;
    void SetRunHidden(int index, bool hidden);
    // Turns the parser's output into runs, elements and link-map entries.
    void BuildParsedRuns();
    void BuildObjectRun(const RichMarkupObject& object);
    // One laid-out line's runs (first..last inclusive) placed from x.
    // Places first up to stop (exclusive) on one line from x.
    void PlaceLine(RichTextRun* first, RichTextRun* stop, int x, int lineTop, int lineHeight);
    void DrawRun(const RichTextRun* run, bool useCache);
    bool CanCopyFromCache(const RichTextRun* run) const;
    void CopyRunFromCache(const RichTextRun* run);
    void DestroyEmbedded(uint32_t objectId);
    void DetachDrawnObjects();

    // The parser adapter (its hooks call the box's virtual handlers); a
    // unique_ptr to an incomplete type, so the destructor is out of line.
    std::unique_ptr<Markup> markup_;
    RichMarkupOutput parsed_;  // scratch for one call, storage kept
    int cacheX_ = 0;           // scroll x of the render cache
    // The first run the last render drew from (a line's first run), or null:
    // a render at or below its line starts there instead of at the first run.
    RichTextRun* renderFrom_ = nullptr;
};
