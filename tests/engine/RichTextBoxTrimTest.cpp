// Trimming frees runs, pictures, badges and link elements while the user
// points at them: a hovered link, a pending link click, a selection and the
// caret all stand in the oldest line when it goes. Run under ASan and UBSan,
// this shows nothing is touched after it is freed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/ObjectModule.h"
#include "engine/controls/HyperlinkElement.h"
#include "engine/controls/RichTextBox.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

constexpr int kMaxLines = 50;
constexpr int kTotalLines = 5000;

// Keeps the targets it is asked to open instead of starting a browser.
class RecordingBox : public RichTextBox {
public:
    bool OpenLink(std::string_view target) override {
        opened.emplace_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

std::string Line(int n) {
    return "<url_text=https://example.org/" + std::to_string(n) + ",链接" + std::to_string(n) +
           "> <z=pic> <m=badge> 第" + std::to_string(n) + "行\r\n";
}

class RichTextBoxTrimTest : public WidgetTest {
protected:
    RichTextBoxTrimTest() {
        rig_.AddImage("pic", display_test::MakeImage(12, 12));
        rig_.AddImage("badge", display_test::MakeImage(16, 12, 3));
        box_ = rig_.scene->AddObject(std::make_unique<RecordingBox>());
        box_->Create(300, 200, RTB_LINKS | RTB_SELECTABLE, 0);
        box_->MoveTo(200, 150);
        box_->Show();
        box_->SetMaxLines(kMaxLines);
    }

    // The screen point of a content point (ToContentPoint backwards).
    RichPoint ScreenOf(RichPoint content) const {
        const Rect view = rig_.objects->GetViewRect();
        const CanvasObject* text = box_->GetTextCanvas();
        return RichPoint{content.x - box_->GetScrollX() + static_cast<int>(std::floor(text->GetLeft())) - view.left,
                         content.y - box_->GetScrollY() + static_cast<int>(std::floor(text->GetTop())) - view.top};
    }
    std::vector<const RichTextRun*> Runs() const {
        std::vector<const RichTextRun*> runs;
        for (const RichTextRun* r = box_->GetFirstRun(); r != nullptr; r = r->next) runs.push_back(r);
        return runs;
    }
    // Every reference the box keeps points at a run or element it still has.
    void ExpectReferencesAreLive() {
        const std::vector<const RichTextRun*> runs = Runs();
        const std::set<const RichTextRun*> kept(runs.begin(), runs.end());
        const auto keptOrNull = [&kept](const RichTextRun* r) { return r == nullptr || kept.count(r) != 0; };
        ASSERT_TRUE(keptOrNull(box_->GetCaretRun()));
        ASSERT_TRUE(keptOrNull(box_->GetSelectionStart()));
        ASSERT_TRUE(keptOrNull(box_->GetSelectionEnd()));
        std::set<uint32_t> linkIds;
        for (const auto& [run, id] : box_->GetLinkMap()) {
            ASSERT_EQ(kept.count(run), 1u) << "a link-map key outside the list";
            linkIds.insert(id);
        }
        if (HyperlinkElement* hovered = box_->GetHoveredLink(); hovered != nullptr) {
            ASSERT_EQ(linkIds.count(hovered->GetId()), 1u) << "the hovered link is no kept link";
        }
    }

    RecordingBox* box_ = nullptr;
};

TEST_F(RichTextBoxTrimTest, TrimmingUnderTheUsersHandsLeavesOnlyTheKeptRunsAndLinks) {
    for (int n = 0; n < kMaxLines; ++n) box_->AppendText(Line(n));
    rig_.Wait(10);
    std::set<uint32_t> everyLink;
    std::vector<std::string> clicked;
    for (int n = kMaxLines; n < kTotalLines; ++n) {
        // The oldest line's link: hover it, press it (a click now waits in the
        // queue) and drag a selection from it; the caret goes there too.
        box_->ScrollTo(box_->GetContentTop());
        RichTextRun* link = box_->GetFirstRun();
        ASSERT_NE(link->flags & RUN_LINK_FIRST, 0u);
        const RichPoint at = ScreenOf(RichPoint{link->x + 2, link->y + 2});
        ASSERT_EQ(box_->ToContentPoint(at), (RichPoint{link->x + 2, link->y + 2}));
        box_->OnMouseMove(at.x, at.y);
        ASSERT_NE(box_->GetHoveredLink(), nullptr);
        box_->OnMouseDown(at.x, at.y);
        const RichTextRun* later = link->next->next->next;
        const RichPoint to = ScreenOf(RichPoint{later->x + later->width - 1, later->y + 1});
        box_->OnDrag(to.x, to.y);
        ASSERT_TRUE(box_->HasSelection());
        ASSERT_NE(box_->GetCaretRun(), nullptr);
        clicked.push_back("https://example.org/" + std::to_string(n - kMaxLines));
        for (const auto& [run, id] : box_->GetLinkMap()) everyLink.insert(id);

        box_->AppendText(Line(n));
        ExpectReferencesAreLive();
        if (HasFatalFailure()) return;
        box_->OnMouseUp(to.x, to.y);
        box_->OnMouseMove(at.x, at.y);  // over whatever took the old line's place
        if (n % 7 == 0) rig_.Wait(10);  // deliver clicks, destroy what was freed
    }
    rig_.Wait(20);

    EXPECT_EQ(box_->GetLineBreaks(), kMaxLines);
    EXPECT_EQ(box_->opened, clicked) << "every click opened its own target, though its element was gone";

    // The pool holds exactly the kept runs: one run's share, measured on a
    // box with one character, times the runs in the list.
    RichTextBox* one = rig_.scene->AddObject(std::make_unique<RichTextBox>());
    one->Create(100, 50, 0, 0);
    one->AppendText("a");
    const uint64_t perRun = one->GetRunPool().GetInUseBytes();
    ASSERT_GT(perRun, 0u);
    const size_t runs = Runs().size();
    EXPECT_EQ(static_cast<size_t>(box_->GetRunCount()), runs);
    EXPECT_EQ(box_->GetRunPool().GetInUseBytes(), runs * perRun);

    // The link map holds the kept lines' links, and every other link element
    // is gone from the engine.
    std::set<uint32_t> kept;
    size_t firstRuns = 0;
    for (const RichTextRun* r : Runs()) firstRuns += (r->flags & RUN_LINK_FIRST) != 0;
    for (const auto& [run, id] : box_->GetLinkMap()) {
        kept.insert(id);
        EXPECT_NE(dynamic_cast<HyperlinkElement*>(rig_.scene->FindObjectById(id)), nullptr);
    }
    EXPECT_EQ(box_->GetLinkMap().size(), firstRuns);
    EXPECT_EQ(kept.size(), static_cast<size_t>(kMaxLines));
    for (const uint32_t id : everyLink) {
        if (kept.count(id) == 0) { EXPECT_EQ(rig_.scene->FindObjectById(id), nullptr) << id; }
    }
}

}  // namespace
