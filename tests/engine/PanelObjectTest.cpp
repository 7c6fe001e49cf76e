/*
 * Shows that PanelObject stores a new rectangle before it calls its layout hook, and that the
 * recording music module answers with the expected identity while it logs calls as text, in order.
 */
#include "engine/PanelObject.h"

#include <gtest/gtest.h>

#include "engine/RecordingMusicModule.h"

namespace {

class CountingPanel : public PanelObject {
public:
    // Reads the rect back from inside the hook, which tells a rect stored before the call from one
    // stored after it.
    void OnLayout() override {
        ++layouts;
        GetRect(&seen);
    }
    int layouts = 0;
    Rect seen;
};

TEST(PanelObject, SetRectStoresThenLaysOutOnce) {
    CountingPanel panel;
    Rect r;
    panel.GetRect(&r);
    EXPECT_EQ(r, Rect{});
    const Rect wanted{1, 2, 30, 40};
    panel.SetRect(&wanted);
    EXPECT_EQ(panel.layouts, 1);
    EXPECT_EQ(panel.seen, wanted) << "the hook sees the new rect";
    // A null rect is ignored: no second layout runs.
    panel.SetRect(nullptr);
    EXPECT_EQ(panel.layouts, 1);
    EXPECT_EQ(panel.GetTypeId(), 1);
}

// Handles count up from 1. A play with an empty message logs no done= part, and a true second
// argument to ResumeSound adds "restart".
TEST(RecordingMusicModule, HoldsTheMusicModulesPlaceAndRecordsEveryCall) {
    RecordingMusicModule music;
    EXPECT_EQ(music.GetId(), 1004u);
    EXPECT_STREQ(music.GetName(), "MusicModule");
    EXPECT_EQ(music.GetInterval(), 100u);
    EXPECT_EQ(music.GetQueueLimit(), 8096u);
    EXPECT_EQ(music.PlaySound("Snd_HitCard.wav", 2, EngineMessage(5, 77)), 1u);
    EXPECT_EQ(music.PlaySound("b.ogg", 0, EngineMessage()), 2u);
    music.StopSound(1);
    music.ResumeSound(2, true);
    music.OnMessage(1050, 3, 4);
    music.SetVolume(0.5f);
    EXPECT_EQ(music.Calls(), (std::vector<std::string>{
                                 "play path=Snd_HitCard.wav plays=2 handle=1 done=5:77",
                                 "play path=b.ogg plays=0 handle=2",
                                 "stop handle=1",
                                 "resume handle=2 restart",
                                 "message 1050 3 4",
                                 "volume 0.50",
                             }));
}

}  // namespace
