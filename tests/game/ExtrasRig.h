#pragma once
// The settings board's, QR panel's and card counter's rig: the game view on
// the lab rig's manual clock, seated at chair 2 with three bots, with
// stand-in pictures of the names the three parts draw, and a view that
// records the events it gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/TrvkGameData.h"
#include "game/TrvkSound.h"
#include "game/ui/TrvkTableView.h"
#include "tests/engine/tools/ZentrixLabFixture.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"
#include "tests/game/CardImages.h"
#include "tests/game/GameTestSupport.h"

namespace game_test {

class ExtrasApp final : public TestTrvkApp {
public:
    void SetGameOptions3(int options) { roomInfo_.gameOptions3 = options; }
    void Seat(int chair, const char* name = nullptr) {
        UserRecord& user = ChairUser(chair);
        user.userId = 2000 + chair;
        if (name != nullptr) {
            std::snprintf(user.userName, sizeof user.userName, "%s", name);
        } else {
            std::snprintf(user.userName, sizeof user.userName, "bot%d", chair);
        }
    }
};

class MuteLog final : public ITrvkSoundSwitch {
public:
    void SetMuted(bool on) override { muted_ = on; }
    bool IsMuted() const override { return muted_; }
    void Stop(const char*) override {}

private:
    bool muted_ = false;
};

class ExtrasView final : public CTrvkTableView {
public:
    explicit ExtrasView(CGameApp& app) : app_(app) {}
    int OnEvent(const EngineMessage& message) override {
        events.push_back(message.code);
        return CTrvkTableView::OnEvent(message);
    }
    int Count(uint32_t code) const {
        int n = 0;
        for (uint32_t c : events) n += c == code;
        return n;
    }
    // The real sound path, and beside it the mute the same choice sets on a
    // switch that remembers it (the rig's music module has no mute).
    void ApplySoundSetting() override {
        CTrvkTableView::ApplySoundSetting();
        if (auto* app = dynamic_cast<CTrvkApp*>(&app_)) {
            MuteLog sound;
            ApplyTrvkSoundSetting(sound, TrvkSoundChoiceAtCreation(*app));
            soundLog.push_back(sound.IsMuted() ? "muted" : "unmuted");
        }
    }
    std::vector<uint32_t> events;
    std::vector<std::string> soundLog;

protected:
    CGameApp* App() override { return &app_; }

private:
    CGameApp& app_;
};

class ExtrasTest : public WidgetTest {
protected:
    ExtrasTest() {
        AddCardImages(rig_);
        const struct {
            const char* name;
            uint16_t w, h, frames;
        } images[] = {
            {"bit_gamesetboard", 260, 210, 1}, {"复选框", 16, 16, 2},          {"btn_gameset_ok", 50, 24, 4},
            {"btn_gameset_cancel", 50, 24, 4}, {"btn_Cardmaster", 72, 26, 4},  {"bit_cardmaster", 200, 120, 1},
            {"bit_cardmaster_player", 160, 200, 1}, {"bit_cardrank", 16, 14, 15}, {"btn_redcross", 20, 20, 4},
            {"btn_popmenu", 20, 20, 4},        {"手机二维码_背景", 190, 284, 1}, {"手机二维码_关闭", 20, 20, 4},
            {"手机二维码_按钮", 84, 26, 4},    {"手机二维码_前去官网", 120, 26, 4}, {"PlayerBoardSmall", 132, 36, 3},
        };
        for (const auto& image : images) rig_.AddImage(image.name, lab::MakeButtonImage(image.w, image.h, image.frames));
        for (int chair = 0; chair < 4; ++chair) app_.Seat(chair);
    }
    // The view leaves the application's handler as it goes: before the
    // application, which the rig would otherwise outlive.
    ~ExtrasTest() override {
        if (view_ != nullptr) rig_.objects->Unregister(view_->GetId());
    }
    // The view made after the settings and options a test sets.
    ExtrasView& View() {
        if (view_ == nullptr) {
            view_ = rig_.scene->AddObject(std::make_unique<ExtrasView>(app_));
            const Rect rect{0, 0, 800, 600};
            view_->SetRect(&rect);
            view_->RefreshPlayerBoards();
            view_->ArrangePlayerBoards();
            Settle();
            view_->events.clear();
        }
        return *view_;
    }
    void Send(uint32_t code, uintptr_t param1 = 0) { View().SendEvent(EngineMessage(View().GetId(), code, param1)); }
    // A press and release at the centre of the object.
    void Click(const SceneObject& object) {
        const int x = static_cast<int>(object.GetX()), y = static_cast<int>(object.GetY());
        rig_.Move(x, y);
        rig_.Down(x, y);
        rig_.Up(x, y);
    }

    testing_support::ScopedGameCardCallbacks callbacks_;
    ExtrasApp app_;
    ExtrasView* view_ = nullptr;
};

}  // namespace game_test
