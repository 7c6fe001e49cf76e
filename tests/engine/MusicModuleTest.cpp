// The music module's rules on the manual clock over the scripted audio
// device, whose channels the test ends itself: repeats and completion
// messages, stops that really stop, names that share one resource, mute,
// and the MIDI song's entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/GameCore.h"
#include "engine/MusicModule.h"
#include "engine/ResourceModule.h"
#include "platform/AudioScripted.h"
#include "platform/Paths.h"
#include "tests/fixtures/ScopedEnv.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/midi/SmfBuilder.h"
#include "tests/fixtures/midi/WavBuilder.h"

namespace {

using platform::AUDIO_PLAYING;
using platform::AUDIO_STOPPED;

// Module 1002's place: keeps each completion message it is handed and frees it.
class CompletionSink : public EngineModule {
public:
    std::vector<EngineMessage> delivered;
    std::vector<uintptr_t> param2s;

    int Init() override { return 1; }
    void Release() override {}
    // Posted messages wait in the module's queue and reach OnMessage only when this drains it, so
    // a test has to run the core before it looks at delivered.
    void Update() override { DrainQueue(); }
    uint32_t GetId() const override { return ZENTRIX_MODULE_OBJECT; }
    const char* GetName() const override { return "CompletionSink"; }
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) override {
        if (code == ZMSG_SEND_EVENT_AND_FREE) {
            // param1 carries a heap message that now belongs to this module. It is copied first
            // and then deleted, so the tests can compare its fields later.
            auto* message = reinterpret_cast<EngineMessage*>(param1);
            delivered.push_back(*message);
            param2s.push_back(param2);
            delete message;
        }
        return ZENTRIX_RETURN_OK;
    }
};

const EngineMessage kDone(77, 5000, 1, 2);

class MusicModuleTest : public testing::Test {
protected:
    void SetUp() override { SetUpCore(false); }

    // Builds a complete engine with resources, the sink and the music module. It can be called
    // again in a test: the new core is constructed before the old one is destroyed, and all the
    // raw pointers are then set anew.
    void SetUpCore(bool refuseAudio) {
        core_ = std::make_unique<GameCore>();
        core_->Init(nullptr);
        ASSERT_EQ(core_->LoadModule(std::make_unique<ResourceModule>(), true, false), ZENTRIX_RETURN_OK);
        auto sink = std::make_unique<CompletionSink>();
        sink_ = sink.get();
        // An interval of 0 keeps the sink from skipping runs of the core, so that deliveries do
        // not depend on its timing.
        sink_->SetInterval(0);
        ASSERT_EQ(core_->LoadModule(std::move(sink), true, false), ZENTRIX_RETURN_OK);
        auto audio = std::make_unique<platform::ScriptedAudio>();
        audio->refuseOpen = refuseAudio;
        // Ownership moves into the music module below; the raw pointer is kept so the test can end
        // channels and read their counts.
        audio_ = audio.get();
        platform::MidiSynthSettings silent;  // no synthesiser: the song is timed, not heard
        loadResult_ = core_->LoadModule(std::make_unique<MusicModule>(std::move(audio), silent), true, false);
        music_ = static_cast<MusicModule*>(core_->FindModule(ZENTRIX_MODULE_MUSIC));
        resources_ = static_cast<ResourceModule*>(core_->FindModule(ZENTRIX_MODULE_RESOURCE));
        // With the device refused there is no module to play anything, so no sounds are added.
        // Tests must not use audio_ in that case.
        if (music_ == nullptr) return;
        resources_->AddData("skins\\a\\Snd_HitCard.wav", wav::Sine(0.1));
        resources_->AddData("Snd_Other.wav", wav::Sine(0.1));
        smf::Track song;
        song.Tempo(0, 500000).Event(0, {0x90, 60, 90}).Event(96, {0x80, 60, 0}).End();
        resources_->AddData("music\\song.mid", smf::File(0, 480, {song}));  // 0.1 s
    }

    // One module period on the engine clock.
    void Tick() {
        clock_->AdvanceMs(101);
        core_->Run();
    }
    // Plays the song's music slot for a while, as the audio thread would.
    void RenderSong(int ms) {
        std::vector<int16_t> block(441 * 2);
        for (int i = 0; i < ms / 10; ++i) audio_->RenderMusic(block.data(), 441);
    }
    // The handle must belong to a loaded sound, since Find returns null for a freed one.
    int Starts(uint32_t handle) const { return audio_->Find(handle)->starts; }

    testing_support::ScopedProgramDir programDir_;
    testing_support::ScopedManualClock clock_;
    std::unique_ptr<GameCore> core_;
    CompletionSink* sink_ = nullptr;
    platform::ScriptedAudio* audio_ = nullptr;
    MusicModule* music_ = nullptr;
    ResourceModule* resources_ = nullptr;
    int32_t loadResult_ = 0;
};

// A positive count is the number of plays in all: 3 plays with 3 endings start three times and
// complete, while with 2 endings the third is still running. Zero or a negative count repeats
// until stopped, so 5 endings give 6 starts and no completion.
TEST_F(MusicModuleTest, PlaysRepeatAndCompleteOnceAfterTheLastEndOrAtStop) {
    const struct {
        int plays;
        int endings;  // channel ends the test makes
        int starts;   // plays from the beginning that follow
        size_t completions;
    } cases[] = {
        {1, 1, 1, 1},  {3, 3, 3, 1}, {3, 2, 3, 0}, {0, 5, 6, 0},  // until stopped
        {-2, 4, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("plays " + std::to_string(c.plays) + ", ends " + std::to_string(c.endings));
        sink_->delivered.clear();
        sink_->param2s.clear();
        const uint32_t handle = music_->PlaySound("Snd_HitCard.wav", c.plays, kDone);
        ASSERT_NE(handle, 0u);
        // The sound keeps its handle and its start count from one case to the next. PlaySound has
        // just added one start, so taking one off gives the count before this case.
        const int before = Starts(handle) - 1;
        for (int i = 0; i < c.endings; ++i) {
            audio_->EndChannel(handle);
            Tick();
        }
        // One run lets the module notice the end of the channel, and a further one lets the sink
        // drain the message.
        Tick();
        EXPECT_EQ(Starts(handle) - before, c.starts);
        EXPECT_EQ(sink_->delivered.size(), c.completions);
        if (c.completions == 0) {
            EXPECT_EQ(audio_->IsActive(handle), AUDIO_PLAYING);
            // Sounds that are still playing are stopped here, and that stop must yield the one
            // completion. Every case therefore reaches the checks below with a single message.
            music_->StopSound(handle);
            Tick();
            EXPECT_EQ(audio_->IsActive(handle), AUDIO_STOPPED);
            // A repeat that was still pending would restart the channel in one of these runs.
            for (int i = 0; i < 5; ++i) Tick();
            EXPECT_EQ(Starts(handle) - before, c.starts) << "a stopped sound started again";
        }
        ASSERT_EQ(sink_->delivered.size(), 1u);
        const EngineMessage& got = sink_->delivered[0];
        EXPECT_EQ(got.target, kDone.target);
        EXPECT_EQ(got.code, kDone.code);
        EXPECT_EQ(got.param1, kDone.param1);
        EXPECT_EQ(got.param2, kDone.param2);
        EXPECT_EQ(sink_->param2s[0], 0u);
        EXPECT_EQ(music_->GetPlayingCount(), 0u);
    }
}

TEST_F(MusicModuleTest, ASecondPlayOfAPlayingSoundAddsAnEntryWithoutRestarting) {
    const uint32_t first = music_->PlaySound("Snd_HitCard.wav", 1, kDone);
    const uint32_t second = music_->PlaySound("Snd_HitCard.wav", 1, EngineMessage(78, 5001));
    EXPECT_EQ(first, second);
    EXPECT_EQ(Starts(first), 1);
    // Two entries watch one channel, so a single ending completes both, in the order in which they
    // were played.
    EXPECT_EQ(music_->GetPlayingCount(), 2u);
    audio_->EndChannel(first);
    Tick();
    Tick();
    ASSERT_EQ(sink_->delivered.size(), 2u);
    EXPECT_EQ(sink_->delivered[0].target, 77u);
    EXPECT_EQ(sink_->delivered[1].target, 78u);
}

// Folder and extension are ignored, with either kind of slash: the .wav and .ogg names give the
// same handle although only a .wav was added. Two titles therefore load two sounds, and a title
// without a resource returns 0.
TEST_F(MusicModuleTest, TheFileTitleDecidesWhichSoundPlays) {
    const uint32_t wav = music_->PlaySound("skins\\a\\Snd_HitCard.wav", 1, {});
    const uint32_t ogg = music_->PlaySound("Snd_HitCard.ogg", 1, {});
    const uint32_t other = music_->PlaySound("sounds/Snd_Other.mp3", 1, {});
    EXPECT_NE(wav, 0u);
    EXPECT_EQ(wav, ogg);
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, wav);
    EXPECT_EQ(music_->GetLoadedCount(), 2u);
    EXPECT_EQ(music_->PlaySound("Snd_Missing.wav", 1, kDone), 0u);
}

TEST_F(MusicModuleTest, StopsReachTheChannelAndMuteLoadsNothing) {
    const uint32_t handle = music_->PlaySound("Snd_HitCard.wav", 1, kDone);
    music_->StopSound(handle);
    EXPECT_EQ(audio_->Find(handle)->stops, 1);
    music_->StopSound(handle);  // no entry watches it any more: still stopped
    EXPECT_EQ(audio_->Find(handle)->stops, 2);
    Tick();
    // Two stops but one message: the entry ended with the first, and the second only reached the
    // channel.
    EXPECT_EQ(sink_->delivered.size(), 1u);

    music_->SetMuted(true);
    EXPECT_EQ(music_->PlaySound("Snd_Other.wav", 1, kDone), 0u);
    // The count is still 1, so the muted request did not even load the other sound.
    EXPECT_EQ(audio_->GetStreamCount(), 1u);
    music_->FreeSound("Snd_HitCard.wav");  // blocked while muted
    EXPECT_NE(audio_->Find(handle), nullptr);
    music_->SetMuted(false);
    music_->FreeSound("Snd_HitCard.wav");
    EXPECT_EQ(audio_->Find(handle), nullptr);
    EXPECT_EQ(music_->GetLoadedCount(), 0u);
}

TEST_F(MusicModuleTest, FreeSoundEndsItsEntriesOnceAndNeverTouchesTheFreedStream) {
    const uint32_t handle = music_->PlaySound("Snd_HitCard.wav", 0, kDone);
    music_->FreeSound("Snd_HitCard.wav");
    // Checked before any Tick: the entry is gone as soon as the sound is freed. A looping entry
    // left behind would try to restart a stream that no longer exists.
    EXPECT_EQ(music_->GetPlayingCount(), 0u);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(sink_->delivered.size(), 1u);
    // Loaded again: a new stream under a new handle.
    const uint32_t again = music_->PlaySound("Snd_HitCard.wav", 1, {});
    EXPECT_NE(again, 0u);
    // A fresh handle means that an old one kept by a caller cannot reach the new stream.
    EXPECT_NE(again, handle);
}

TEST_F(MusicModuleTest, TheSongRepeatsPausesResumesAndStopsForGood) {
    // The song has no stream handle, so a successful start also returns 0. The same 0 stands for
    // the song in IsPlaying, PauseSound, ResumeSound and StopSound.
    EXPECT_EQ(music_->PlaySound("music\\song.mid", 2, kDone), 0u);
    ASSERT_NE(music_->GetMidiPlayer(), nullptr);
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_PLAYING);
    EXPECT_EQ(audio_->GetMusicRenderer(), &music_->GetMidiPlayer()->GetStream());
    RenderSong(300);  // ends on the audio side; Update finishes and replays it
    Tick();
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_PLAYING);
    EXPECT_TRUE(sink_->delivered.empty());
    music_->PauseSound(0);
    EXPECT_TRUE(music_->GetMidiPlayer()->IsPaused());
    // 300 ms would finish the 0.1 s song three times over. Since no completion arrives, the pause
    // really holds the second play.
    RenderSong(300);
    Tick();
    EXPECT_TRUE(sink_->delivered.empty());
    music_->ResumeSound(0, false);
    EXPECT_FALSE(music_->GetMidiPlayer()->IsPaused());
    RenderSong(300);
    Tick();
    Tick();
    EXPECT_EQ(sink_->delivered.size(), 1u);  // second play done
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_STOPPED);

    // Looping music stops for good.
    music_->PlaySound("song.mid", 0, kDone);
    // Stops in the middle of the song, so the completion comes from the stop and not from an
    // ending.
    RenderSong(50);
    music_->StopSound(0);
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_STOPPED);
    for (int i = 0; i < 10; ++i) {
        RenderSong(100);
        Tick();
    }
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_STOPPED);
    // One from the two plays above and one from stopping the loop.
    EXPECT_EQ(sink_->delivered.size(), 2u);
}

TEST_F(MusicModuleTest, ANameWithoutAStreamFreesTheSongAndANewSongReplacesItsEntries) {
    music_->PlaySound("song.mid", 0, kDone);
    const smf::Bytes other = smf::File(0, 96, {smf::Track().Event(0, {0x90, 60, 1}).End(96)});
    resources_->AddData("other.mid", other);
    // The module has one song at a time. Starting this one ends the entry for target 77, though it
    // was looping, and leaves only the entry for 78.
    music_->PlaySound("other.mid", 0, EngineMessage(78, 5001));
    Tick();
    ASSERT_EQ(sink_->delivered.size(), 1u);  // the old song's entry ended with it
    EXPECT_EQ(sink_->delivered[0].target, 77u);
    EXPECT_EQ(music_->GetPlayingCount(), 1u);
    // A name that matches no loaded stream is taken to mean the song. Its player is destroyed, the
    // device no longer has a music renderer, and the remaining entry completes.
    music_->FreeSound("no such stream");
    EXPECT_EQ(music_->GetMidiPlayer(), nullptr);
    EXPECT_EQ(audio_->GetMusicRenderer(), nullptr);
    Tick();
    EXPECT_EQ(sink_->delivered.size(), 2u);
    EXPECT_EQ(music_->GetPlayingCount(), 0u);
}

TEST_F(MusicModuleTest, StopAllSoundsEndsStreamsAndTheSongTogether) {
    const uint32_t handle = music_->PlaySound("Snd_HitCard.wav", 0, kDone);
    music_->PlaySound("song.mid", 0, EngineMessage(78, 5001));
    music_->StopAllSounds();
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_STOPPED);
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_STOPPED);
    // Both were started to loop, so either would begin again within these runs if its entry had
    // survived.
    for (int i = 0; i < 5; ++i) {
        RenderSong(100);
        Tick();
    }
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_STOPPED);
    EXPECT_EQ(music_->IsPlaying(0), AUDIO_STOPPED);
    EXPECT_EQ(sink_->delivered.size(), 2u);
}

TEST_F(MusicModuleTest, VolumeIsTheMasterGain) {
    EXPECT_FLOAT_EQ(music_->GetVolume(), 1.0f);
    music_->SetVolume(0.25f);
    // The value goes straight to the device, so it applies to everything that is heard and not to
    // a single sound.
    EXPECT_FLOAT_EQ(audio_->GetMasterGain(), 0.25f);
    EXPECT_FLOAT_EQ(music_->GetVolume(), 0.25f);
}

TEST_F(MusicModuleTest, WithoutAnAudioDeviceTheModuleDeclinesAndTheEngineRunsOn) {
    // SetUp has already built an engine with a working device; this replaces it with one whose
    // device refuses to open.
    SetUpCore(true);
    EXPECT_EQ(loadResult_, ZENTRIX_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(music_, nullptr);
    // The core still has to run its other modules after one has declined to load.
    Tick();
    std::string logs;
    for (const auto& entry : std::filesystem::directory_iterator(programDir_.Path())) {
        std::ifstream file(entry.path());
        logs.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(logs.find("MusicModule: no audio device"), std::string::npos);
}

TEST_F(MusicModuleTest, ACompletionAfterTheObjectModuleHasGoneIsNeverPosted) {
    // At teardown module 1002 unloads before this one; the song's entry ends
    // when the module releases its player, and a copy posted then would wait
    // for nobody and never be freed.
    music_->PlaySound("song.mid", 0, kDone);
    ASSERT_EQ(music_->GetPlayingCount(), 1u);
    // The music module is still holding a live entry at this point, so its own unload below has to
    // end it with no receiver left.
    ASSERT_EQ(core_->UnloadModule(ZENTRIX_MODULE_OBJECT), ZENTRIX_RETURN_OK);
    ASSERT_EQ(core_->UnloadModule(ZENTRIX_MODULE_MUSIC), ZENTRIX_RETURN_OK);
    EXPECT_EQ(core_->GetPostedCount(), 0u);
}

TEST(MusicModuleSettings, TheSoundfontComesFromTheSoundSettings) {
    testing_support::TempDir config;
    platform::SetConfigDirOverride(config.Path());
    // No sound.ini has been written yet, so the default path is used.
    EXPECT_EQ(MusicModule::DefaultMidiSettings().soundfontPath, platform::DefaultSoundfontPath());
    // The path contains a space and the line ends in CR LF: the value must come back whole and
    // without the carriage return. The second call sees the new file, so the settings are read
    // each time.
    config.Write("sound.ini", "[Sound]\r\nSoundFont = /opt/fonts/Other GM.sf2\r\n");
    EXPECT_EQ(MusicModule::DefaultMidiSettings().soundfontPath, "/opt/fonts/Other GM.sf2");
    platform::SetConfigDirOverride("");
}

TEST(MusicModuleDevice, WithoutAnSdlAudioDriverInitFailsAndTheEngineRunsOn) {
    testing_support::ScopedProgramDir programDir;
    // Declared before the core, so the variable is restored only after the core has been
    // destroyed.
    const testing_support::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    GameCore core;
    core.Init(nullptr);
    ASSERT_EQ(core.LoadModule(std::make_unique<ResourceModule>(), true, false), ZENTRIX_RETURN_OK);
    // Takes the default constructor, so the failure comes from SDL itself and not from the
    // scripted device.
    EXPECT_EQ(core.LoadModule(std::make_unique<MusicModule>(), true, false), ZENTRIX_RETURN_MODULE_INITIAL_FAILD);
    EXPECT_EQ(core.FindModule(ZENTRIX_MODULE_MUSIC), nullptr);
    core.Run();
    EXPECT_NE(core.FindModule(ZENTRIX_MODULE_RESOURCE), nullptr);
}

}  // namespace
