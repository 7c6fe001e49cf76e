/*
 * Checks how a rich text box turns appended text into a list of runs and lays them out, and what
 * it frees, caches and draws. Most tests append markup to a fresh box and read the run list at
 * once, since layout happens within AppendText; drawing waits for a later tick, so tests of pixels
 * or placed objects wait, render by hand or use a box that renders at once. Runs come from a pool
 * and are pointed to by the caret, the selection and the link map, so several tests check that
 * trimming and Clear leave none of these behind.
 */
#include "engine/controls/RichTextBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichElement.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

constexpr uint32_t kStartColour = 0x010101;

// Opens the box's protected state to the checks.
class ProbeBox : public RichTextBox {
public:
    using RichTextBox::caretRun_;
    using RichTextBox::hoveredLink_;
    using RichTextBox::selEnd_;
    using RichTextBox::selStart_;
};

// A snapshot of the list: runs appended later are missing from it, and a trim, a deletion or Clear
// leaves its pointers dangling.
std::vector<const RichTextRun*> Runs(const RichTextBox& box) {
    std::vector<const RichTextRun*> runs;
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next) runs.push_back(r);
    return runs;
}

// The characters of the runs, objects as "@".
std::string Shown(const RichTextBox& box) {
    std::string shown;
    for (const RichTextRun* r : Runs(box))
        shown += (r->flags & RUN_OBJECT) != 0 ? std::string("@") : std::string(r->Text());
    return shown;
}

// COLORREF of an image's pixel.
uint32_t ImageColour(const ImageRef& image, int x, int y) {
    ImageFrameHandle handle;
    handle.SetImageRef(image);
    return handle.GetColorAt(x, y);
}

// Copies the canvas as one 32-bit word per pixel, with no gap between rows, so that two canvases
// can be compared as whole vectors.
std::vector<uint32_t> Pixels(const CanvasObject& canvas) {
    const auto* p = reinterpret_cast<const uint32_t*>(canvas.GetPixelBuffer());
    return std::vector<uint32_t>(p, p + static_cast<size_t>(canvas.GetImageWidth()) * canvas.GetImageHeight());
}

class RichTextBoxTest : public WidgetTest {
protected:
    // A 300 x 200 box with the given flags, on the scene at (200, 150).
    ProbeBox& MakeBox(uint32_t flags = RTB_INITIAL_FLAGS, int width = 300, int height = 200) {
        // Boxes of one test all sit at the same place. That does no harm here, since layout and
        // each box's own canvases do not depend on what else is on the scene.
        ProbeBox* box = rig_.scene->AddObject(std::make_unique<ProbeBox>());
        box->Create(width, height, flags, 0);
        box->MoveTo(200, 150);
        box->Show();
        return *box;
    }
    ImageRef Picture(const char* name, uint16_t w = 20, uint16_t h = 30) {
        return rig_.AddImage(name, lab::MakeButtonImage(w, h, 1));
    }
    // Pool bytes one run takes (a cell and its header).
    static uint64_t BytesPerRun() {
        // Measures the cost by taking one cell from a fresh pool, so the tests need no fixed
        // figure for the header and stay right when RichTextRun changes.
        MemoryPool pool(sizeof(RichTextRun), 4);
        void* cell = pool.Alloc(sizeof(RichTextRun));
        const uint64_t bytes = pool.GetInUseBytes();
        pool.Free(cell);
        return bytes;
    }
};

TEST_F(RichTextBoxTest, CreateSetsTheInitialState) {
    RichTextBox& box = MakeBox();
    EXPECT_EQ(box.GetViewWidth(), 300);
    EXPECT_EQ(box.GetViewHeight(), 200);
    EXPECT_EQ(box.GetStyle().fontHeight, 14);
    EXPECT_EQ(box.GetStyle().colour, kStartColour);
    // Nothing has been drawn yet, so there is no cached view position; the first render replaces
    // this value.
    EXPECT_EQ(box.GetCacheY(), kRichNoCacheY);
    EXPECT_EQ(box.GetMaxLines(), 1000);
    EXPECT_DOUBLE_EQ(box.GetLineSpacing(), 0.2);
    ASSERT_EQ(box.GetFaceTable().Count(), 2) << "Clear keeps the first two of the three faces";
    EXPECT_EQ(box.GetFaceTable().Entry(1).View(), "黑体");
    EXPECT_EQ(box.GetBody(), box.GetBackgroundCanvas());
    EXPECT_DOUBLE_EQ(box.GetTextCanvas()->GetLeft(), box.GetBackgroundCanvas()->GetLeft());
    EXPECT_DOUBLE_EQ(box.GetObjectZ(), box.GetTextCanvas()->GetZ() + 0.01);
}

TEST_F(RichTextBoxTest, CharactersAndNewlinesMakeRunsOfFixedWidths) {
    RichTextBox& box = MakeBox();
    box.AppendText("a\r中\n");
    const auto runs = Runs(box);
    ASSERT_EQ(runs.size(), 3u) << "\"\\r\" makes no run";
    EXPECT_EQ(runs[0]->width, 7);
    EXPECT_EQ(runs[0]->flags & (RUN_SINGLE_BYTE | RUN_DOUBLE_BYTE), RUN_SINGLE_BYTE);
    EXPECT_EQ(runs[1]->width, 14);
    EXPECT_EQ(runs[1]->Text(), "中");
    EXPECT_EQ(runs[2]->flags & RUN_NEWLINE, RUN_NEWLINE);
    EXPECT_EQ(runs[2]->width, 7) << "a newline is half a font height wide";
    EXPECT_EQ(box.GetLineBreaks(), 1);
    EXPECT_EQ(box.GetRunCount(), 3);
    // A one-byte character is half the font height wide, 7 px, and a double-byte one the full 14,
    // so the three runs start at 0, 7 and 21.
    EXPECT_EQ(runs[1]->x, 7);
    EXPECT_EQ(runs[2]->x, 21);
}

TEST_F(RichTextBoxTest, LineAdvanceFollowsTheSpacing) {
    struct Case {
        const char* label;
        int lineSpacingPx;  // 0: the default factor 0.2
        int fontHeight;
        int secondLineTop;
    };
    const Case cases[] = {
        {"14 px at 0.2: 16.8 truncated", 0, 14, 16},
        {"20 px at 0.2", 0, 20, 24},
        {"SetLineSpacing(3): 3 pixels", 3, 14, 17},
        {"a negative argument counts as its size", -5, 14, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RichTextBox& box = MakeBox();
        // Zero in the table means that the default stays. Passing it on would set a spacing of no
        // pixels, which is a different case.
        if (c.lineSpacingPx != 0) box.SetLineSpacing(c.lineSpacingPx);
        box.SetFontSize(c.fontHeight);
        box.AppendText("ab\ncd");
        const auto runs = Runs(box);
        ASSERT_EQ(runs.size(), 5u);
        EXPECT_EQ(runs[0]->lineTop, 0);
        // Run 3 is c, the first after the newline. The line advance is the font height plus the
        // spacing: 14 + 2.8 cut to 16, 20 + 4 = 24, 14 + 3 = 17 and 14 + 5 = 19.
        EXPECT_EQ(runs[3]->lineTop, c.secondLineTop);
        EXPECT_EQ(runs[3]->x, 0);
    }
}

TEST_F(RichTextBoxTest, WrappingKeepsDoubleByteCharactersWhole) {
    RichTextBox& box = MakeBox(RTB_INITIAL_FLAGS, 100, 200);
    // 100 px hold 7 double-byte characters (98 px); "a" then 7 of them needs 105.
    box.AppendText("a一二三四五六七");
    const auto runs = Runs(box);
    ASSERT_EQ(runs.size(), 8u);
    for (const RichTextRun* r : runs) EXPECT_LE(r->x + r->width + r->spacing, 100);
    EXPECT_EQ(runs[7]->Text(), "七");
    EXPECT_EQ(runs[7]->x, 0) << "the character that does not fit starts the next line";
    EXPECT_EQ(runs[7]->lineTop, 16);
    EXPECT_EQ(runs[6]->lineTop, 0);
    // A wrap counts as a line break too: the text has no newline, yet the count is 1.
    EXPECT_EQ(box.GetLineBreaks(), 1);
}

TEST_F(RichTextBoxTest, ATallerRunMovesTheLineDownToOneBottom) {
    struct Case {
        const char* label;
        std::vector<const char*> appends;
    };
    // The second form ends the append before the tall character comes, so runs already laid out
    // have to be moved by a later call. It needs no closing "<>", because each call starts from
    // the default style.
    const Case cases[] = {
        {"in one append", {"ab<size=28>C<>d"}},
        {"in a later append", {"ab", "<size=28>C", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RichTextBox& box = MakeBox();
        for (const char* text : c.appends) box.AppendText(text);
        const auto runs = Runs(box);
        ASSERT_EQ(runs.size(), 4u);
        for (const RichTextRun* r : runs) {
            EXPECT_EQ(r->lineTop, 0);
            EXPECT_EQ(r->Bottom(), 28) << r->Text();
        }
        // The 14 px letters are pushed down by 28 - 14 = 14 to share C's bottom. C is half of 28
        // wide, so it starts at 14 and d at 28.
        EXPECT_EQ(runs[0]->y, 14);
        EXPECT_EQ(runs[2]->x, 14);
        EXPECT_EQ(runs[3]->x, 28);
        EXPECT_EQ(box.GetContentHeight(), 28);
    }
}

TEST_F(RichTextBoxTest, EditingBoxesInsertAtTheCaretAndLayTheTailOutAgain) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_EDITING, 56, 60);  // 8 letters a line
    box.AppendText("abcdefg");
    // The caret is set directly, before c, which saves the focus and pointer input a user would
    // need.
    box.caretRun_ = box.GetFirstRun()->next->next;
    box.AppendText("XY");
    EXPECT_EQ(Shown(box), "abXYcdefg");
    const auto runs = Runs(box);
    EXPECT_EQ(box.GetRunCount(), 9);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(runs[i]->x, static_cast<int>(7 * i));
        EXPECT_EQ(runs[i]->lineTop, 0);
    }
    // Nine letters of 7 px need 63 px and the box has 56, so g, which was on the first line before
    // the insertion, moves down.
    EXPECT_EQ(runs[8]->x, 0) << "the tail wraps onto a new line";
    EXPECT_EQ(runs[8]->lineTop, 16);
    EXPECT_EQ(box.GetLineBreaks(), 1);
    // c was run 2 and is run 4 after the two new letters. The caret is tied to the run itself and
    // not to an index, so the insertion leaves it in place.
    EXPECT_EQ(box.caretRun_, runs[4]) << "the caret stays before the run it stood before";
}

TEST_F(RichTextBoxTest, MaximumLinesDropTheOldestLine) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS, 300, 20);
    box.SetMaxLines(2);
    box.AppendText("one\ntwo\n");
    EXPECT_EQ(box.GetContentTop(), 0);
    // The third break exceeds the limit of two, so the whole first line goes, its newline
    // included. That leaves four runs of "two" and six of "three", ten in all.
    box.AppendText("three\n");
    EXPECT_EQ(box.GetLineBreaks(), 2);
    EXPECT_EQ(Shown(box), "two\nthree\n");
    // The new top is the bottom of the dropped text and not the start of the next line, which is
    // at 16 because of the spacing.
    EXPECT_EQ(box.GetContentTop(), 14) << "the content top rises to the dropped line's bottom";
    EXPECT_GE(box.GetScrollY(), box.GetContentTop());
    EXPECT_EQ(box.GetRunCount(), 10);
    // Comparing with the pool shows that the dropped runs' cells were given back and not just
    // unlinked.
    EXPECT_EQ(box.GetRunPool().GetInUseBytes(), 10 * BytesPerRun());
}

TEST_F(RichTextBoxTest, EmptyTextAppendsNothingAndDoesNotRender) {
    RichTextBox& box = MakeBox();
    // Creating the box may ask for a render of its own, and that one has to be over before the
    // check that none is pending.
    Settle();
    box.AppendText("");
    // The view is four bytes long, but text ends at the first zero byte, so this counts as empty
    // although "abc" follows.
    box.AppendText(std::string_view("\0abc", 4));
    EXPECT_EQ(box.GetRunCount(), 0);
    EXPECT_FALSE(box.IsRenderPending());
    box.AppendText("x");
    EXPECT_TRUE(box.IsRenderPending()) << "a render waits for the next 5 ms";
    // This append falls into the render already waiting, and a single wait then covers both.
    box.AppendText("y");
    rig_.Wait(10);
    EXPECT_FALSE(box.IsRenderPending());
    EXPECT_EQ(box.GetCacheY(), 0);
}

TEST_F(RichTextBoxTest, EachCallStartsFromTheDefaultStyle) {
    RichTextBox& box = MakeBox();
    box.AppendText("<c=255,e=b>a");
    box.AppendText("b");
    box.SetTextColor(0x00ff00);
    box.AppendText("c");
    const auto runs = Runs(box);
    ASSERT_EQ(runs.size(), 3u);
    // The colour's low byte is red, so 255 in the markup reads back as 0x0000ff. Setting the
    // colour through SetTextColor changes the default and so lasts for later calls, unlike the
    // markup in the first one.
    EXPECT_EQ(runs[0]->colour, 0x0000ffu);
    EXPECT_EQ(runs[0]->flags & RUN_BOLD, RUN_BOLD);
    EXPECT_EQ(runs[1]->colour, kStartColour) << "markup styles last for one call";
    EXPECT_EQ(runs[1]->flags & RUN_BOLD, 0u);
    EXPECT_EQ(runs[2]->colour, 0x00ff00u);
    EXPECT_EQ(box.GetStyle().colour, 0x00ff00u);
}

TEST_F(RichTextBoxTest, FacesPointIntoTheBoundedTable) {
    RichTextBox& box = MakeBox();
    std::string text;
    // Thirty different names on top of the two faces Clear keeps are more than the table holds, so
    // the last ones find it full.
    for (int i = 0; i < 30; ++i) text += "<face=f" + std::to_string(i) + ">x<>";
    text += "<face=" + std::string(40, 'L') + ">y";
    box.AppendText(text);
    EXPECT_EQ(box.GetFaceTable().Count(), RichFaceTable::kCapacity);
    for (const RichTextRun* r : Runs(box)) {
        ASSERT_NE(r->face, nullptr);
        EXPECT_LT(r->face->View().size(), 32u);
    }
    // Runs hold pointers into the table, so the address is compared and not the name. A full table
    // still gives a usable face, and no run is left with a null one.
    EXPECT_EQ(Runs(box).back()->face, &box.GetFaceTable().Entry(0)) << "a full table gives entry 0";
    EXPECT_FALSE(box.AddFontFace("more"));
    // Clear cuts the table back to its first two faces, which it can do because the runs pointing
    // at the others go with it.
    box.Clear();
    EXPECT_EQ(box.GetFaceTable().Count(), 2);
}

TEST_F(RichTextBoxTest, LinksMakeElementsOnlyWhenActive) {
    RichTextBox& off = MakeBox();
    // Without the links flag the tag gives only its shown text, with no element and no map entry.
    off.AppendText("<url_text=http://a.example/,看这里>");
    EXPECT_EQ(Shown(off), "看这里");
    EXPECT_TRUE(off.GetLinkMap().empty());
    for (const RichTextRun* r : Runs(off)) EXPECT_EQ(r->colour, kStartColour) << "the current style";

    RichTextBox& on = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS);
    on.AppendText("x<url_text=http://a.example/,看这里>y");
    const auto runs = Runs(on);
    ASSERT_EQ(runs.size(), 5u);
    // Runs 1 to 3 are the three shown characters. The first and the last carry a mark of their
    // own, and the y behind them carries none.
    EXPECT_EQ(runs[1]->flags & (RUN_LINK_FIRST | RUN_LINK | RUN_UNDERLINE), RUN_LINK_FIRST | RUN_LINK | RUN_UNDERLINE);
    EXPECT_EQ(runs[3]->flags & RUN_LINK_LAST, RUN_LINK_LAST);
    EXPECT_EQ(runs[4]->flags & RUN_LINK, 0u);
    ASSERT_EQ(on.GetLinkMap().size(), 1u);
    // The map goes from a link's first run to the id of its element, so the element is found
    // through the scene by id.
    EXPECT_EQ(on.GetLinkMap().begin()->first, runs[1]);
    auto* link = dynamic_cast<HyperlinkElement*>(on.FindObjectById(on.GetLinkMap().begin()->second));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLinkText(), "http://a.example/");
    EXPECT_EQ(link->GetOwnerId(), on.GetId());
}

TEST_F(RichTextBoxTest, PicturesBecomeObjectRunsAndMissingOnesVanish) {
    Picture("pic", 20, 30);
    RichTextBox& box = MakeBox();
    box.AppendText("a<z=pic>b<z=nothing>c<z=>");
    // A name with no image leaves no run behind, while an empty name is not taken as a tag and
    // stays in the text as typed.
    EXPECT_EQ(Shown(box), "a@bc<z=>");
    const RichTextRun* object = Runs(box)[1];
    EXPECT_EQ(object->width, 20);
    EXPECT_EQ(object->height, 30);
    auto* element = dynamic_cast<RichElement*>(box.FindObjectById(object->GetObjectId()));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetPlainText(), "[图片]");
    EXPECT_EQ(Runs(box)[0]->Bottom(), 30) << "the line sits on the picture's bottom";
    // Objects are shown and placed by the render, not by AppendText.
    rig_.Wait(10);
    ASSERT_EQ(box.GetDrawnObjects().size(), 1u);
    EXPECT_TRUE(element->IsShown());
    // An object's position is its centre: the picture starts at 7 and is 20 wide, giving 7 + 10,
    // and is 30 high from the line's top, giving 15.
    EXPECT_DOUBLE_EQ(element->GetX(), box.GetTextCanvas()->GetLeft() + 7 + 10);
    EXPECT_DOUBLE_EQ(element->GetY(), box.GetTextCanvas()->GetTop() + 15);
}

TEST_F(RichTextBoxTest, HorizontalBoxesKeepOneLine) {
    RichTextBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_HORIZONTAL, 50, 20);
    box.AppendText("abcdefghij\nklm");
    const auto runs = Runs(box);
    ASSERT_EQ(runs.size(), 14u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->x, static_cast<int>(7 * i));
        // The one line stands on the box's bottom with a pixel to spare: 20 - 14 - 1 = 5.
        EXPECT_EQ(runs[i]->y, 20 - 14 - 1);
    }
    // The newline becomes a run like any other and takes up 7 px without breaking the line, so 14
    // runs give a width of 98, well past the 50 px view.
    EXPECT_EQ(box.GetLineBreaks(), 0);
    EXPECT_EQ(box.GetContentWidth(), 98);
}

TEST_F(RichTextBoxTest, ClearAndTrimmingReturnEveryCellAndElement) {
    Picture("pic");
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS, 300, 60);
    box.SetMaxLines(3);
    for (int i = 0; i < 40; ++i) {
        // Every line has one link and one picture, so each trim has to free an element of both
        // kinds along with the characters.
        box.AppendText("<url_text=http://a.example/" + std::to_string(i) + ",链接><z=pic>line " + std::to_string(i) +
                       "\n");
    }
    EXPECT_EQ(box.GetLineBreaks(), 3);
    EXPECT_EQ(box.GetRunPool().GetInUseBytes(), static_cast<uint64_t>(box.GetRunCount()) * BytesPerRun());
    size_t kept = 0;
    for (const RichTextRun* r : Runs(box)) {
        if ((r->flags & RUN_LINK_FIRST) == 0) continue;
        ++kept;
        // Each link still in the list must have its entry, and the equal sizes below rule out
        // entries left over from trimmed lines. Three kept lines give three links.
        EXPECT_EQ(box.GetLinkMap().count(r), 1u);
    }
    EXPECT_EQ(box.GetLinkMap().size(), kept);
    EXPECT_EQ(kept, 3u);
    box.Clear();
    EXPECT_EQ(box.GetRunPool().GetInUseBytes(), 0u);
    EXPECT_TRUE(box.GetLinkMap().empty());
    EXPECT_EQ(box.GetRunCount(), 0);
    // Lets work still waiting from the appends run against the emptied box; the test has only to
    // get through it.
    rig_.Wait(20);
}

TEST_F(RichTextBoxTest, FreeingARunForgetsEveryReferenceToIt) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_LINKS, 300, 40);
    box.SetMaxLines(1);
    box.AppendText("<url_text=http://a.example/,old>\n");
    RichTextRun* oldFirst = box.GetFirstRun();
    auto* link = dynamic_cast<HyperlinkElement*>(box.FindObjectById(box.GetLinkMap().at(oldFirst)));
    ASSERT_NE(link, nullptr);
    // The four pointers are set by hand to one link and its runs, without any input. The next
    // append then trims the whole line they refer to, and each has to be null afterwards because
    // its target is freed.
    box.hoveredLink_ = link;
    box.caretRun_ = oldFirst->next;
    box.selStart_ = oldFirst;
    box.selEnd_ = oldFirst->next->next;
    box.AppendText("new\n");
    EXPECT_EQ(Shown(box), "new\n");
    EXPECT_EQ(box.hoveredLink_, nullptr);
    EXPECT_EQ(box.selStart_, nullptr);
    EXPECT_EQ(box.selEnd_, nullptr);
    EXPECT_EQ(box.caretRun_, nullptr) << "the caret went to the end when appending";
    EXPECT_TRUE(box.GetLinkMap().empty());
}

TEST_F(RichTextBoxTest, CachedRendersDrawWhatAFreshRenderDraws) {
    RichTextBox& cached = MakeBox(RTB_INITIAL_FLAGS, 200, 100);
    RichTextBox& fresh = MakeBox(RTB_INITIAL_FLAGS, 200, 100);
    // "up" then a taller "C" in a later append: the open line moves down, so
    // its earlier runs must not come from the cache.
    const char* lines[] = {
        "第一行 first<c=255>红</c>\n", "small<size=24>BIG<>\n", "up", "<size=24>C<>\n", "第三行 third\n", "tail"};
    for (const char* line : lines) {
        cached.AppendText(line);
        // Without the wait the appends would share one render, and nothing would be drawn from the
        // cache.
        rig_.Wait(10);  // each append renders, the later ones from the cache
    }
    for (const char* line : lines) fresh.AppendText(line);
    fresh.Render(false);
    EXPECT_EQ(Pixels(*cached.GetTextCanvas()), Pixels(*fresh.GetTextCanvas()));
    // Two blank canvases would be equal as well, so this count makes sure that text was really
    // drawn.
    size_t inked = 0;
    for (uint32_t p : Pixels(*fresh.GetTextCanvas())) inked += p != 0;
    EXPECT_GT(inked, 200u);
}

TEST_F(RichTextBoxTest, BackgroundColourOrImage) {
    const ImageRef picture = Picture("back", 20, 10);
    RichTextBox& box = MakeBox(RTB_INITIAL_FLAGS, 60, 40);
    CanvasObject& back = *box.GetBackgroundCanvas();
    EXPECT_EQ(back.GetPixel(30, 30), 0xffffffu) << "white at first";
    box.SetBackColor(0x00ff00);
    EXPECT_EQ(back.GetPixel(30, 30), 0x00ff00u);
    // Colour and image exclude each other: setting one clears the other's flag.
    EXPECT_EQ(box.GetBoxFlags() & (RTB_BACK_COLOR | RTB_BACK_IMAGE), RTB_BACK_COLOR);
    box.SetBackImage("back");
    EXPECT_EQ(box.GetBoxFlags() & (RTB_BACK_COLOR | RTB_BACK_IMAGE), RTB_BACK_IMAGE);
    // The image is 20 x 10 and drawn from the top-left corner, so (10, 5) lies on it and (30, 30)
    // does not. The colour set before must not show through there.
    EXPECT_EQ(back.GetPixel(10, 5), picture.descriptor != nullptr ? ImageColour(picture, 10, 5) : 0u);
    EXPECT_EQ(back.GetPixelAlpha(30, 30), 0u) << "outside the image the background is transparent";
}

TEST_F(RichTextBoxTest, PasswordBoxesDrawOneStarPerByte) {
    // Both boxes render within AppendText, so the canvases can be compared without a wait.
    RichTextBox& password = MakeBox(RTB_INITIAL_FLAGS | RTB_PASSWORD | RTB_RENDER_AT_ONCE, 200, 40);
    RichTextBox& plain = MakeBox(RTB_INITIAL_FLAGS | RTB_RENDER_AT_ONCE, 200, 40);
    password.AppendText("a中");
    // "a" is 7 px wide, "中" 14: two stars of 7 px fill the second cell.
    plain.AppendText("***");
    EXPECT_EQ(Pixels(*password.GetTextCanvas()), Pixels(*plain.GetTextCanvas()));
}

TEST_F(RichTextBoxTest, HeapPayloadMessagesAreAppendedAndFreed) {
    RichTextBox& box = MakeBox(RTB_INITIAL_FLAGS | RTB_RENDER_AT_ONCE);
    for (uint32_t code : {EVT_FREE_PAYLOAD, RTB_MSG_APPEND_FREE}) {
        // Eight bytes hold the seven characters and the final zero. The buffer has to come from
        // malloc because the box frees it; the test must not touch it after the message.
        char* text = static_cast<char*>(std::malloc(8));
        std::strcpy(text, "<c=5>ab");
        // Both codes append the text as markup: the colour tag disappears and only "ab" is added
        // each time.
        box.OnEvent(EngineMessage(box.GetId(), code, reinterpret_cast<uintptr_t>(text)));
    }
    EXPECT_EQ(Shown(box), "abab");
    box.OnEvent(EngineMessage(box.GetId(), RTB_MSG_CLEAR));
    EXPECT_EQ(box.GetRunCount(), 0);
}

}  // namespace

namespace {

// Characters of a 1 px font are 0 px wide, so the open line they leave has
// x at 0; a taller run appended by a later call must still move them down to
// the line's one bottom, or a trim leaves runs above the content top.
TEST_F(RichTextBoxTest, ZeroWidthRunsStillContinueTheOpenLine) {
    ProbeBox& box = MakeBox(RTB_INITIAL_FLAGS, 120, 60);
    box.AppendText("<size=1>ab");
    // The new call has to see from the existing runs, and not from an x above 0, that the line is
    // still open. The 14 px c then moves the two 1 px characters down to the bottom at 14.
    box.AppendText("c\n");
    int bottom = -1;
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next) {
        EXPECT_EQ(r->lineTop, 0);
        if (bottom < 0) bottom = r->Bottom();
        EXPECT_EQ(r->Bottom(), bottom) << "every run of the line sits on its bottom";
    }
    EXPECT_EQ(bottom, 14);
    // With one line allowed, the next append drops the first line and then d's. A 1 px run counted
    // as a line of its own would survive that and lie above the content top.
    box.SetMaxLines(1);
    box.AppendText("d\ne\n");
    for (const RichTextRun* r = box.GetFirstRun(); r != nullptr; r = r->next)
        EXPECT_GE(r->lineTop, box.GetContentTop()) << "a trim frees the whole first line";
}

}  // namespace
