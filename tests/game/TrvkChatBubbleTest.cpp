// Chat lines at the table in the lab rig on the manual clock: a seated
// player's phrase spoken in the player's voice and shown in the board's
// bubble for 5 s, free lines in the bubble only, look-on users' lines in
// neither, a bubble replaced within its 5 s, face codes laid out in 48 px
// cells, and texts read only within their own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/TextRenderer.h"
#include "game/TrvkVoices.h"
#include "game/ui/TrvkChatBubble.h"
#include "game/ui/TrvkPlayerBoard.h"
#include "game/ui/TrvkScoreBar.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"
#include "tools/tableserver/trvk/TrvkFlowOutputs.h"

namespace {

// Id 4004 lies outside the 3000 to 3003 that UserOf gives, so a look-on user's line cannot match a
// seated player by user id.
constexpr int kFemaleChair = 1, kMaleChair = 3, kLookOnUser = 4004;

// Chair 3 gives 3003. The fixture seats game_test::kOwnUser at the own chair instead, so the tests
// use this for the other chairs.
int UserOf(int chair) { return 3000 + chair; }

class ChatView final : public CTrvkTableView {
public:
    explicit ChatView(CGameApp& app) : app_(app) {}

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

// A 211200 body of its exact size: speaker, kind 8, the text and its NUL.
std::vector<uint8_t> ChatRecord(int userId, const std::string& text, int kind = kChatKindLine) {
    // The zero fill supplies the closing NUL and the bytes left unset between the fields. The text
    // starts at byte 36, so "a" makes a body of 36 + 1 + 1 = 38 bytes.
    std::vector<uint8_t> body(kChatRecordTextOffset + text.size() + 1, 0);
    std::memcpy(body.data(), &userId, 4);
    std::memcpy(body.data() + 8, &kind, 4);
    std::memcpy(body.data() + kChatRecordTextOffset, text.data(), text.size());
    return body;
}

class TrvkChatBubbleTest : public WidgetTest {
protected:
    TrvkChatBubbleTest() {
        game_test::AddCardImages(rig_);
        rig_.AddImage("聊天泡泡背景", display_test::MakeImage(187, 140, 5));
        for (const char* face : {"zxf微笑", "zxf大哭", "zxf再见", "zxf好的"})
            rig_.AddImage(face, display_test::MakeImage(24, 24, 4));
        for (int chair = 0; chair < 4; ++chair) {
            UserRecord& user = app_.ChairUser(chair);
            user.userId = chair == game_test::kOwnChair ? game_test::kOwnUser : UserOf(chair);
            user.chairNo = chair;
            // This flag picks the voice: with 1 chair 1 speaks the Female files, with 0 the others
            // speak the Male ones.
            user.serverValue68 = chair == kFemaleChair ? 1 : 0;
        }
        UserRecord& watcher = app_.LookOnUser(0);
        watcher.userId = kLookOnUser;
        // The watcher carries chair 1's number, so code that went by the chair alone would give
        // its lines to the player seated there.
        watcher.chairNo = kFemaleChair;
        watcher.isLookOn = 1;
        view_ = rig_.scene->AddObject(std::make_unique<ChatView>(app_));
        const Rect rect{0, 0, 1000, 700};
        view_->SetRect(&rect);
        Settle();
    }
    void Say(int userId, const std::string& text, int kind = kChatKindLine) {
        const std::vector<uint8_t> body = ChatRecord(userId, text, kind);
        view_->OnQuickChat(body.data(), body.size());
    }
    // Boards are kept by seat, not by chair, so the chair has to go through ChairToSeat first.
    CTrvkPlayerBoard* BoardOf(int chair) { return view_->Board(view_->ChairToSeat(chair)); }
    bool IsBubbleShown(int chair) { return BoardOf(chair)->GetBubble()->IsShown(); }
    // Taking the sounds empties the rig's list, so each call reports the voices since the last one
    // and drops the other sounds for good.
    std::vector<std::string> Voices() {
        std::vector<std::string> voices;
        for (const std::string& call : rig_.TakeSounds())
            if (call.find("_Chat_") != std::string::npos) voices.push_back(call);
        return voices;
    }
    // The characters the bubble's text canvas draws next, with their places
    // (copied: the drawn text is gone once the line is shown).
    struct Glyph {
        std::string bytes;
        int x = 0;
        int lineTop = 0;
    };
    // Call it before the line is said, for the trace records only what is drawn afterwards. The
    // callers share glyphs_, so a new call empties the list an earlier reference shows.
    std::vector<Glyph>& TraceText(int chair) {
        glyphs_.clear();
        BoardOf(chair)->GetBubbleText()->GetTextRenderer()->SetGlyphTrace(
            [this](const DrawnGlyph& g) { glyphs_.push_back({std::string(g.bytes), g.x, g.lineTop}); });
        return glyphs_;
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    game_test::TestTrvkApp app_;
    ChatView* view_ = nullptr;
    // A member, since the trace callback captures this and runs after TraceText has returned.
    std::vector<Glyph> glyphs_;
};

TEST_F(TrvkChatBubbleTest, AFemalePlayersPhraseIsSpokenAndShownForFiveSeconds) {
    // The prefix up to '>' and the line end must be off before the lookup, which accepts only an
    // equal text. What remains is phrase 0, whose voice file is numbered 0 + 1.
    Say(UserOf(kFemaleChair), "<c=2906200>快点啊，慢死了。\r\n");
    const std::vector<std::string> voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_NE(voices[0].find("Female_Chat_1.mp3"), std::string::npos) << voices[0];
    EXPECT_TRUE(IsBubbleShown(kFemaleChair));
    // This wait and the next end at 4990 and 5010 ms, on either side of the 5000 ms end.
    rig_.Wait(4990);
    EXPECT_TRUE(IsBubbleShown(kFemaleChair));
    rig_.Wait(20);
    EXPECT_FALSE(IsBubbleShown(kFemaleChair));

    // The ninth phrase of a male player, without a style prefix.
    Say(UserOf(kMaleChair), std::string(QuickChatPhraseTable[8]) + "\r\n");
    const std::vector<std::string> male = Voices();
    ASSERT_EQ(male.size(), 1u);
    EXPECT_NE(male[0].find("Male_Chat_9.mp3"), std::string::npos) << male[0];
}

TEST_F(TrvkChatBubbleTest, FreeLinesOnlyBubbleLookOnLinesNeitherAndATrailingSpacePlaysNothing) {
    struct Case {
        const char* label;
        int userId;
        std::string text;
        int kind;
        bool isBubble;
    };
    // With the space kept, the phrase no longer equals the table's entry and counts as a free
    // line. User 9999 is in no record, and kind 2 is turned away although its speaker is seated.
    const std::vector<Case> cases = {
        {"free line", UserOf(kMaleChair), "<c=1>今天天气不错\r\n", kChatKindLine, true},
        {"trailing space", UserOf(kMaleChair), "<c=1>快点啊，慢死了。 \r\n", kChatKindLine, true},
        {"look-on user", kLookOnUser, "<c=1>快点啊，慢死了。\r\n", kChatKindLine, false},
        {"unknown user", 9999, "<c=1>快点啊，慢死了。\r\n", kChatKindLine, false},
        {"plain line kind", UserOf(kMaleChair), "<c=1>快点啊，慢死了。\r\n", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The clock does not move between the cases, so a bubble of the case before would still be
        // up.
        for (int chair = 0; chair < 4; ++chair) BoardOf(chair)->HideChatBubble();
        Say(c.userId, c.text, c.kind);
        EXPECT_TRUE(Voices().empty());
        bool anyBubble = false;
        for (int chair = 0; chair < 4; ++chair) anyBubble = anyBubble || IsBubbleShown(chair);
        EXPECT_EQ(anyBubble, c.isBubble);
        if (c.isBubble) {
            EXPECT_TRUE(IsBubbleShown(kMaleChair));
        }
    }
}

TEST_F(TrvkChatBubbleTest, ASecondLineWithinFiveSecondsReplacesTheFirstForAFullFiveSeconds) {
    Say(UserOf(kMaleChair), ">第一句\r\n");
    rig_.Wait(3000);
    const uint64_t firstHide = BoardOf(kMaleChair)->GetBubbleHideId();
    std::vector<Glyph>& drawn = TraceText(kMaleChair);
    Say(UserOf(kMaleChair), ">第二句\r\n");
    ASSERT_FALSE(drawn.empty());
    ASSERT_GE(drawn.size(), 2u);
    // Both lines begin with the same character; the second one tells them apart.
    EXPECT_EQ(drawn[0].bytes + drawn[1].bytes, "第二");
    EXPECT_NE(BoardOf(kMaleChair)->GetBubbleHideId(), firstHide);
    // The lines come at 0 and 3000 ms, so the first hide would fall at 5000 and the second at
    // 8000. This wait ends at 7990, past the first, and the next at 8010.
    rig_.Wait(4990);
    EXPECT_TRUE(IsBubbleShown(kMaleChair)) << "the first line's end does not hide the second";
    rig_.Wait(20);
    EXPECT_FALSE(IsBubbleShown(kMaleChair));
}

TEST_F(TrvkChatBubbleTest, FaceCodesShowAnimatedFacesInCellsAndAFourthWraps) {
    Say(UserOf(kMaleChair), ">#微笑#大哭\r\n");
    CTrvkPlayerBoard* board = BoardOf(kMaleChair);
    ASSERT_EQ(board->GetBubbleFaces().size(), 2u);
    const SpriteObject* first = board->GetBubbleFaces()[0];
    const SpriteObject* second = board->GetBubbleFaces()[1];
    const CanvasObject* text = board->GetBubbleText();
    // A face's position is the middle of its cell: half of 48 px in from the canvas's left and
    // top.
    EXPECT_DOUBLE_EQ(first->GetX(), text->GetLeft() + 24);
    EXPECT_DOUBLE_EQ(first->GetY(), text->GetTop() + 24);
    EXPECT_DOUBLE_EQ(second->GetX() - first->GetX(), 48);
    EXPECT_DOUBLE_EQ(second->GetY(), first->GetY());
    EXPECT_DOUBLE_EQ(first->GetWidth(), 24) << "the face's own picture";

    // Three cells fill the 160 px line; the fourth goes to the next line,
    // which lies below the text canvas, so it is not shown.
    const std::string four = "#微笑#大哭#再见#好的";
    // The cells start at 0, 48 and 96 and end at 144; a fourth would reach 192, past 160, so it
    // starts again at x 0, one cell lower.
    const std::vector<BubblePiece> pieces = LayoutBubbleText(four, 15, 8);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[2].x, 96);
    EXPECT_EQ(pieces[3].x, 0);
    EXPECT_EQ(pieces[3].y, kBubbleFirstLine + 48);
    Say(UserOf(kMaleChair), ">" + four + "\r\n");
    // The bubble still showed two faces from the line before, so 3 rather than 5 means that they
    // were replaced. The pointers first and second must not be used from here on.
    EXPECT_EQ(board->GetBubbleFaces().size(), 3u);
    // The bubble's end frees its faces.
    rig_.Wait(5010);
    EXPECT_TRUE(board->GetBubbleFaces().empty());
}

TEST_F(TrvkChatBubbleTest, AHashWithoutACodeIsDrawnPlainAtTheSeatsPlace) {
    // The second chair must not be the own one, since UserOf does not name the own user: it is 2,
    // or 0 if 2 is the own chair.
    for (const int chair : {kMaleChair, game_test::kOwnChair == 2 ? 0 : 2}) {
        const int seat = view_->ChairToSeat(chair);
        SCOPED_TRACE(seat);
        std::vector<Glyph>& drawn = TraceText(chair);
        Say(UserOf(chair), ">#不是表情\r\n");
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].bytes, "#");
        EXPECT_EQ(drawn[0].x, 0);
        EXPECT_EQ(drawn[0].lineTop, seat == 2 ? 25 : 0);
        EXPECT_TRUE(BoardOf(chair)->GetBubbleFaces().empty());
    }
}

// A game of the table server with --bot-chat, as its --capture of chair 0
// holds it: the bots (users 1000 + chair) say three phrases.
TEST_F(TrvkChatBubbleTest, TheBotsLinesOfARecordedGameAreSpokenAndShown) {
    // Cuts __FILE__ before its last "/tests/", so "/r/tests/game/x.cpp" leaves "/r". The path the
    // compiler is given must contain that part.
    const std::string path = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/")) +
                             "/tests/fixtures/game/bot_chat.cap";
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    bool complete = false;
    const std::vector<tableserver::CapturedMessage> messages = tableserver::ReadCapture(bytes, &complete);
    ASSERT_TRUE(complete);
    // Every chair, the own one too, takes its bot's id, or the recorded speakers would be unknown
    // users. The voice flags set by the fixture stay.
    for (int chair = 0; chair < 4; ++chair) app_.ChairUser(chair).userId = 1000 + chair;
    std::vector<std::string> voices;
    for (const tableserver::CapturedMessage& m : messages) {
        if (m.id != 211200) continue;
        view_->OnQuickChat(m.body.data(), m.body.size());
        for (const std::string& voice : Voices()) voices.push_back(voice);
    }
    // Chair 1 is the female bot here.
    const std::vector<std::string> expected = {"Female_Chat_9.mp3", "Female_Chat_7.mp3", "Male_Chat_7.mp3"};
    ASSERT_EQ(voices.size(), expected.size());
    for (size_t i = 0; i < voices.size(); ++i) EXPECT_NE(voices[i].find(expected[i]), std::string::npos) << voices[i];
    // The clock has not moved since the first record, so the bubbles of chairs 1 and 3 are both
    // still within their 5 s.
    EXPECT_TRUE(IsBubbleShown(1));
    EXPECT_TRUE(IsBubbleShown(3));
    EXPECT_FALSE(IsBubbleShown(0));
}

// The table's other tie to the side panel: a game start empties its score bar.
TEST_F(TrvkChatBubbleTest, AGameStartEmptiesTheScoreBar) {
    auto* bar = rig_.scene->AddObject(std::make_unique<CTrvkScoreBar>());
    ASSERT_NE(bar, nullptr);
    bar->SetSize(248, 127);
    bar->OnLayout();
    const int cards[] = {159, 11};  // a five of spades, a king of diamonds
    bar->SetCards(cards, 2);
    ASSERT_EQ(bar->GetCount(), 2);
    view_->OnGameStart();
    EXPECT_EQ(bar->GetCount(), 0);
    EXPECT_EQ(bar->Slot(0).used, 0);
    EXPECT_EQ(bar->GetTotalPoints(), 0);
}

TEST(TrvkChatTextTest, ShortAndCutTextsAreReadOnlyWithinTheirBytes) {
    // Each text in a heap block of its own size, so a read past it faults.
    const auto layout = [](std::string_view bytes) {
        std::unique_ptr<char[]> block(new char[bytes.size()]);
        std::memcpy(block.get(), bytes.data(), bytes.size());
        std::string shown;
        // Faces come back in brackets, "#微笑a" as "[#微笑]a". A piece holds an offset into the block
        // and not a copy of the text.
        for (const BubblePiece& p : LayoutBubbleText(std::string_view(block.get(), bytes.size()), 15, 8))
            shown += (p.isFace ? "[" : "") + std::string(block.get() + p.offset, p.bytes) + (p.isFace ? "]" : "");
        return shown;
    };
    EXPECT_EQ(layout(""), "");
    EXPECT_EQ(layout("a"), "a");
    EXPECT_EQ(layout("ab\xB0"), "ab") << "a lone lead byte ends the text";
    EXPECT_EQ(layout("x#\xCE\xA2"), "x#\xCE\xA2") << "a '#' with fewer than 5 bytes is text";
    // One byte for '#' and two for each of the two characters make the 5 bytes a face code needs.
    EXPECT_EQ(layout("#微笑a"), "[#微笑]a");
    EXPECT_EQ(layout("a#微"), "a#微");

    for (const std::string& raw : {std::string(), std::string("a"), std::string(">"), std::string("x>y")}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(ChatDisplayText(raw), "") << "texts shorter than the line end keep nothing";
    }
    EXPECT_EQ(ChatDisplayText("无前缀\r\n"), "无前缀");
    EXPECT_EQ(ChatDisplayText("<a>b>c\r\n"), "b>c") << "only up to the first '>'";

    // Records of 0 to 37 bytes: none too short for the kind, the text within the body.
    std::vector<uint8_t> full = ChatRecord(7, "a");
    // Both lengths fall short of the 12 bytes that reach the end of the kind.
    for (size_t length : {size_t{0}, size_t{11}}) {
        std::unique_ptr<uint8_t[]> body(new uint8_t[length + 1]);
        EXPECT_FALSE(ReadChatLine(length == 0 ? nullptr : body.get(), length).has_value());
    }
    // 12 bytes end with the kind and 36 just before the text, so both read as empty; 37 hold the
    // "a" without its NUL, and the text has to end with the body.
    for (const auto& [length, text] : {std::pair<size_t, const char*>{12, ""}, {36, ""}, {37, "a"}}) {
        std::unique_ptr<uint8_t[]> body(new uint8_t[length]);
        std::memcpy(body.get(), full.data(), length);
        const std::optional<ChatLine> line = ReadChatLine(body.get(), length);
        ASSERT_TRUE(line.has_value()) << length;
        EXPECT_EQ(line->userId, 7);
        EXPECT_EQ(line->kind, kChatKindLine);
        EXPECT_EQ(line->text, text) << length;
    }
}

TEST(TrvkChatTextTest, EachPhraseIsFoundOnlyWhenEqualAndNamesItsVoice) {
    // Also shows that no two phrases are equal, as the lookup could give back only one index for
    // both.
    for (int i = 0; i < kQuickChatPhraseCount; ++i) {
        EXPECT_EQ(FindQuickChatPhrase(QuickChatPhraseTable[i]), i);
        EXPECT_EQ(FindQuickChatPhrase(std::string(QuickChatPhraseTable[i]) + " "), -1);
    }
    EXPECT_EQ(FindQuickChatPhrase(""), -1);
    EXPECT_EQ(QuickChatVoice(0, true), "Female_Chat_1.mp3");
    EXPECT_EQ(QuickChatVoice(8, false), "Male_Chat_9.mp3");
}

}  // namespace
