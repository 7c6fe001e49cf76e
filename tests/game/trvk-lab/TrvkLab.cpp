// trvk-lab: the game's table view in the frame lab's client (FrameSession.h)
// on the offscreen display, with fixture game data and a connection that
// records every request the view makes and answers it from a script.
//   trvk-lab [--program-dir DIR] [--work-area WxH] [--manual-clock] [--script FILE] [--trace] [--dump F.png]
// The script takes the frame lab's steps (move, down, up, rdown, rup, wheel,
// key, wait, shot, dblclick, send, call, seat) and the game's:
//   scene hands | scene trick | scene hand N   lays a fixture on the cards
//   banker CHAIR [STATUS]                      the game data's banker and table status
//   lookon 0|1                                 the own user looks on
//   answer ID RESULT                           the connection answers request ID with RESULT
//   ntf ID FILE                                a notification body to the game's handler
//   dump [FILE]                                the cards, buttons, bubbles and chat as text
//   call MainGame Layout W H | ArrangeHand T | ArrangeHandBySuit CARD | AddCaughtPoints CODE |
//        ShowScoreDigits KIND POINTS | TrumpTurned BANKER CALLER SUIT ISPLAYER |
//        Throw ANSWER (the result the recording connection gives the next plays)
// The trace (stdout with --trace, or on failure; UTF-8) has one line per
// event the view gets, chat text, request ("send ID len=N wait=W"), sound
// and missing image;
// dumps keep the program's GBK.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cardgame/CardRecords.h"
#include "engine/CanvasObject.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "engine/controls/NumberDisplay.h"
#include "game/TrvkApp.h"
#include "game/TrvkGameData.h"
#include "game/ui/TrvkCardPlacement.h"
#include "game/ui/TrvkCardSprite.h"
#include "game/ui/TrvkSceneDump.h"
#include "game/ui/TrvkTableView.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "tests/fixtures/cardgame/RecordingCore.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

// The game's connection over a recording request core: each request goes to
// the trace, and is answered from the core's script (unscripted waited
// requests time out, as with no server).
class LabConnection final : public cardgame_test::RecordingCore<CTrvkConnection> {
public:
    std::function<void(const std::string&)> trace;

protected:
    bool CoreRequest(std::string& text, int32_t requestId, int& length, const void* body, int& result, Reply& reply,
                     int wait) override {
        if (trace) {
            trace("send " + std::to_string(requestId) + " len=" + std::to_string(length) +
                  " wait=" + std::to_string(wait));
        }
        return RecordingCore::CoreRequest(text, requestId, length, body, result, reply, wait);
    }
};

// The game's application for the view: the lab's user at chair 2, the
// fixture's game data, the work area the options give, the recording
// connection.
class LabApp final : public CTrvkApp {
public:
    explicit LabApp(int workWidth) : workWidth_(workWidth) {
        connection_.app = this;
        connection_.script[CG_REQ_THROW] = {true, 0, ""};  // plays are taken unless a script says otherwise
        UseConnection(connection_);
        userId_ = framelab::kLabUserId;
        chairNo_ = 2;
        for (int chair = 0; chair < 4; ++chair) {
            UserRecord& user = ChairUser(chair);
            user.userId = framelab::kLabUserId + (chair + 2) % 4;
            user.chairNo = chair;
            std::snprintf(user.userName, sizeof user.userName, "player%d", chair);
        }
    }
    void SetLookOn(int on) { isLookOn_ = on; }
    LabConnection& Recorder() { return connection_; }

protected:
    int GetWorkAreaWidth() override { return workWidth_; }

private:
    int workWidth_;
    LabConnection connection_;
};

class LabView final : public CTrvkTableView {
public:
    LabView(framelab::Session& session, LabApp& app) : session_(session), app_(app) {}
    int OnEvent(const EngineMessage& m) override {
        session_.Trace("event MainGame " + std::to_string(m.code) + " " + std::to_string(m.param1 != 0) + " " +
                       std::to_string(m.param2 != 0));
        return CTrvkTableView::OnEvent(m);
    }
    void AddChatText(const char* text) override {
        chat += text;
        session_.Trace("chat " + EscapeDumpText(platform::GbkToUtf8(text)));
    }

    std::string chat;

protected:
    CGameApp* App() override { return &app_; }

private:
    framelab::Session& session_;
    LabApp& app_;
};

class Lab {
public:
    explicit Lab(const framelab::Options& options) : app_(options.workWidth) {}

    std::unique_ptr<CMainGame> MakeView(framelab::Session& session) {
        app_.Recorder().trace = [&session](const std::string& line) { session.Trace(line); };
        auto view = std::make_unique<LabView>(session, app_);
        view_ = view.get();
        app_.Handler().SetTrvkView(view_);
        return view;
    }

    bool Step(framelab::Session& session, const std::vector<std::string>& w, std::string& out, bool& isKnown) {
        const auto arg = [&w](size_t i) { return i < w.size() ? std::stoi(w[i], nullptr, 0) : 0; };
        const auto fail = [&out](const std::string& why) {
            out += "error: " + why + "\n";
            return false;
        };
        const std::string& op = w[0];
        isKnown = true;
        if (view_ == nullptr) return fail("no table view");
        CTrvkGameData& data = app_.GameData();
        if (op == "scene") {
            if (w.size() < 2 || !LayScene(w[1], arg(2))) return fail("scene hands|trick|hand N");
        } else if (op == "banker") {
            data.SetBankerChair(arg(1));
            if (w.size() > 2) data.SetStatus(static_cast<uint32_t>(arg(2)));
            view_->OnLayout();
        } else if (op == "lookon") {
            app_.SetLookOn(arg(1));
        } else if (op == "answer") {
            if (w.size() < 3) return fail("answer ID RESULT");
            app_.Recorder().script[arg(1)] = {true, arg(2), ""};
        } else if (op == "ntf") {
            if (w.size() < 3) return fail("ntf ID FILE");
            std::ifstream in(w[2], std::ios::binary);
            if (!in) return fail("cannot read " + w[2]);
            const std::vector<uint8_t> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            app_.Handler().OnNotify(static_cast<uint32_t>(std::stoul(w[1])), body.data(), body.size());
        } else if (op == "dump") {
            const std::string text = DumpText();
            if (w.size() > 1) {
                std::ofstream file(w[1]);
                file << text;
                if (!file) return fail("cannot write " + w[1]);
            } else {
                out += text;
            }
        } else if (op == "call" && w.size() > 2 && w[1] == "MainGame") {
            return Call(w, out, isKnown);
        } else {
            isKnown = false;
            return false;
        }
        session.Wait(5);
        return true;
    }

private:
    bool Call(const std::vector<std::string>& w, std::string& out, bool& isKnown) {
        const auto arg = [&w](size_t i) { return i < w.size() ? std::stoi(w[i], nullptr, 0) : 0; };
        const std::string& operation = w[2];
        if (operation == "Layout") {
            const Rect rect{0, 0, arg(3), arg(4)};
            view_->SetRect(&rect);
        } else if (operation == "ArrangeHand") {
            view_->ArrangeHand(arg(3));
        } else if (operation == "ArrangeHandBySuit") {
            view_->ArrangeHandBySuit(arg(3));
        } else if (operation == "AddCaughtPoints") {
            view_->AddCaughtPoints(arg(3));
        } else if (operation == "ShowScoreDigits") {
            view_->ShowScoreDigits(arg(3), arg(4));
        } else if (operation == "TrumpTurned") {
            TrumpTurnedNotice turned{};
            turned.banker = arg(3);
            turned.caller = arg(4);
            turned.suit = arg(5);
            turned.isPlayerCall = arg(6);
            view_->OnTrumpTurned(turned);
        } else if (operation == "ShowBuryCount") {
            view_->ShowBuryCount();
        } else if (operation == "Throw") {
            app_.Recorder().script[CG_REQ_THROW] = {true, arg(3), ""};
        } else {
            isKnown = false;  // the frame lab's own MainGame calls
            return false;
        }
        (void)out;
        return true;
    }

    TrvkCardState& Fields(CTrvkCardSprite* card) { return card->TrvkFields(); }

    static void Lay(TrvkCardState& f, int state, int chair, int seat, int index, int n, int faceUp, int code) {
        f.Reset();
        f.state = state;
        f.ownerChair = chair;
        f.seat = seat;
        f.index = index;
        f.rowCount = n;
        f.faceUp = faceUp;
        f.code = code;
    }

    // Every card freed, then the fixture: `hands` the own 54 face up and
    // three hidden hands of 54; `trick` hands of 30, a four-play trick of
    // two cards each, the last trick lit with an unlit third card and five
    // lit pool cards; `hand N` the own N face up.
    bool LayScene(const std::string& name, int n) {
        for (int i = 0; i < kTrvkCardSprites; ++i) Fields(view_->Card(i)).Reset();
        for (int i = 0; i < kTrvkPoolSprites; ++i) {
            Lay(Fields(view_->Pool(i)), SPRITE_POOL, -1, -1, -1, 0, 0, -1);
            Lay(Fields(view_->Shown(i)), SPRITE_SHOWN, -1, -1, -1, 0, 0, -1);
        }
        const int own = app_.GetChairNo();
        const auto chairOf = [&](int seat) { return (own + seat) % 4; };
        int next = 0;
        if (name == "hands" || name == "trick") {
            const int size = name == "hands" ? 54 : 30;
            for (int seat = 0; seat < 4; ++seat) {
                for (int i = 0; i < size; ++i, ++next) {
                    Lay(Fields(view_->Card(next)), SPRITE_IN_HAND, chairOf(seat), seat, i, size, seat == 0 ? 1 : 0,
                        next);
                }
            }
            if (name == "trick") {
                for (int seat = 0; seat < 4; ++seat) {
                    for (int i = 0; i < 2; ++i) {
                        Lay(Fields(view_->Shown(2 * seat + i)), SPRITE_SHOWN, chairOf(seat), seat, i, 2, 1,
                            next + 2 * seat + i);
                        Lay(Fields(view_->Card(next + 8 + 3 * seat + i)), SPRITE_LAST_TRICK, chairOf(seat), seat, i, 2,
                            1, next + 8 + 3 * seat + i);
                        Fields(view_->Card(next + 8 + 3 * seat + i)).reviewLit = 1;
                    }
                    Lay(Fields(view_->Card(next + 8 + 3 * seat + 2)), SPRITE_LAST_TRICK, chairOf(seat), seat, 2, 3, 1,
                        next + 8 + 3 * seat + 2);
                }
                for (int i = 0; i < 5; ++i) {
                    Lay(Fields(view_->Pool(i)), SPRITE_POOL, chairOf(1), 1, i, 5, 1, 3 + 13 * i);
                    Fields(view_->Pool(i)).reviewLit = 1;
                }
            }
        } else if (name == "hand" && n > 0 && n <= 54) {
            for (int i = 0; i < n; ++i) Lay(Fields(view_->Card(i)), SPRITE_IN_HAND, own, 0, i, n, 1, 10 + i);
        } else {
            return false;
        }
        view_->OnLayout();
        for (int i = 0; i < kTrvkPoolSprites; ++i) {
            CTrvkCardSprite* shown = view_->Shown(i);
            if (shown->Fields().HasCard()) {
                shown->Refresh();
            } else {
                shown->Hide();
            }
        }
        return true;
    }

    std::string DumpText() {
        TrvkSceneExtras extras;
        extras.chat = view_->chat;
        return DumpTrvkScene(*view_, app_, extras);
    }

    LabApp app_;
    LabView* view_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    framelab::Options options;
    options.programDir = platform::ProgramDir() + "../../../game/";
    options.isNullBackend = true;
    std::string script, dump;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--program-dir") {
            options.programDir = value();
        } else if (a == "--work-area") {
            if (std::sscanf(value().c_str(), "%dx%d", &options.workWidth, &options.workHeight) != 2) {
                std::cerr << "trvk-lab: --work-area WxH\n";
                return 2;
            }
        } else if (a == "--manual-clock") {
            options.isManualClock = true;
        } else if (a == "--trace") {
            options.isTraced = true;
        } else if (a == "--script") {
            script = value();
        } else if (a == "--dump") {
            dump = value();
        } else {
            std::cerr << "trvk-lab: unknown option " << a << "\n";
            return 2;
        }
    }
    Lab lab(options);
    options.makeMainGame = [&lab](framelab::Session& session) { return lab.MakeView(session); };
    options.extraStep = [&lab](framelab::Session& session, const std::vector<std::string>& w, std::string& out,
                               bool& isKnown) { return lab.Step(session, w, out, isKnown); };
    framelab::Session session(options);
    std::string error;
    if (!session.Start(error)) {
        std::cerr << "trvk-lab: " << error << "\n";
        return 1;
    }
    std::string out;
    for (const std::string& line : session.TakeTrace()) out += line + "\n";
    const bool ok = script.empty() || session.RunScript(script, out);
    for (const std::string& line : session.TakeTrace()) out += line + "\n";
    if (options.isTraced || !ok) std::cout << out;
    if (ok && !dump.empty() && !session.Dump(dump)) {
        std::cerr << "trvk-lab: cannot dump " << dump << "\n";
        return 1;
    }
    return ok ? 0 : 1;
}
