// The SDL2_mixer device on SDL's dummy driver: stream handles and their
// play rules, and what reaches the final mix through the post-mix tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/Audio.h"
#include "tests/fixtures/midi/WavBuilder.h"

namespace {

using platform::AUDIO_PAUSED;
using platform::AUDIO_PLAYING;
using platform::AUDIO_STOPPED;

// Counts the frames mixed and the loudest sample since the last Reset.
class MixWatcher {
public:
    // The tap is called while the device mixes, outside the test's own thread, so the counters are
    // touched only under the mutex, and each block wakes a waiting PeakOver.
    void Attach(platform::Audio& audio) {
        audio.SetPostMixTap([this](const int16_t* samples, size_t count) {
            std::lock_guard lock(mutex_);
            // Widening to int before abs keeps the lowest sample exact: -32768 becomes 32768,
            // which int16_t can't hold.
            for (size_t i = 0; i < count; ++i) peak_ = std::max(peak_, std::abs(int{samples[i]}));
            // count is in samples and a stereo frame has two, so 2048 samples add 1024 frames.
            frames_ += count / 2;
            changed_.notify_all();
        });
    }
    // Both values are cleared under one lock, so no block can land between them and leave its peak
    // without its frames.
    void Reset() {
        std::lock_guard lock(mutex_);
        frames_ = 0;
        peak_ = 0;
    }
    // Waits (at most 3 s) until the device has mixed that many frames more.
    int PeakOver(size_t frames) {
        std::unique_lock lock(mutex_);
        // The predicate compares the total since the last Reset, so the call returns at once if
        // that total is already reached.
        const bool mixed = changed_.wait_for(lock, std::chrono::seconds(3), [&] { return frames_ >= frames; });
        // A timeout is recorded as a failure but doesn't end the test; the caller still gets the
        // peak seen so far.
        EXPECT_TRUE(mixed) << "the device stopped mixing";
        return peak_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t frames_ = 0;
    int peak_ = 0;
};

class SdlAudioTest : public testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when it opens its audio, so it must be set before the device is
        // created and opened.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio_ = platform::CreateSdlAudio();
        // A fatal failure here makes gtest skip the test body, so the tests can use audio_ without
        // checking it.
        ASSERT_TRUE(audio_->Open());
    }
    void TearDown() override {
        audio_->SetPostMixTap(nullptr);
        audio_->Close();
    }

    std::unique_ptr<platform::Audio> audio_;
};

TEST(AudioDrivers, SdlListsTheDiskAndDummyDrivers) {
    EXPECT_TRUE(platform::HasAudioDriver("disk"));
    EXPECT_TRUE(platform::HasAudioDriver("dummy"));
    EXPECT_FALSE(platform::HasAudioDriver("no-such-driver"));
}

TEST_F(SdlAudioTest, PlayPauseResumeAndStopFollowThePlayRules) {
    // Two seconds of sound outlast the calls below, so a stop seen here comes from StopChannel and
    // not from the end of the data.
    const auto data = wav::Sine(2.0);
    const platform::AudioHandle handle = audio_->StreamFromMemory(data.data(), data.size());
    ASSERT_NE(handle, 0u);
    // A new stream is silent until its first Play.
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_STOPPED);
    ASSERT_TRUE(audio_->Play(handle, false));
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_PLAYING);
    ASSERT_TRUE(audio_->Play(handle, false));  // playing, no restart: keeps on
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_PLAYING);
    ASSERT_TRUE(audio_->Pause(handle));
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_PAUSED);
    ASSERT_TRUE(audio_->Play(handle, false));  // paused: resumes
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_PLAYING);
    ASSERT_TRUE(audio_->Pause(handle));
    ASSERT_TRUE(audio_->Play(handle, true));  // restart plays even a paused stream
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_PLAYING);
    ASSERT_TRUE(audio_->StopChannel(handle));
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_STOPPED);
}

TEST_F(SdlAudioTest, StreamsHaveChannelsOfTheirOwn) {
    // Both streams are made from the same bytes, so only the handles can tell them apart.
    const auto data = wav::Sine(2.0);
    const platform::AudioHandle first = audio_->StreamFromMemory(data.data(), data.size());
    const platform::AudioHandle second = audio_->StreamFromMemory(data.data(), data.size());
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(first, second);
    ASSERT_TRUE(audio_->Play(first, false));
    ASSERT_TRUE(audio_->Play(second, false));
    ASSERT_TRUE(audio_->Pause(first));
    EXPECT_EQ(audio_->IsActive(first), AUDIO_PAUSED);
    EXPECT_EQ(audio_->IsActive(second), AUDIO_PLAYING);
    ASSERT_TRUE(audio_->StopChannel(second));
    // Stopping the second stream must not disturb the paused first one; the check above covers the
    // other direction.
    EXPECT_EQ(audio_->IsActive(first), AUDIO_PAUSED);
}

TEST_F(SdlAudioTest, FreedHandlesAnswerStoppedAndAreNeverGivenAgain) {
    const auto data = wav::Sine(1.0);
    const platform::AudioHandle freed = audio_->StreamFromMemory(data.data(), data.size());
    ASSERT_TRUE(audio_->Play(freed, false));
    // The stream is freed while it plays, so freeing has to end the playback too.
    ASSERT_TRUE(audio_->StreamFree(freed));
    EXPECT_EQ(audio_->IsActive(freed), AUDIO_STOPPED);
    // Even a restart can't revive a freed handle, and a second free reports failure instead of
    // touching the channel again.
    EXPECT_FALSE(audio_->Play(freed, true));
    EXPECT_FALSE(audio_->StreamFree(freed));
    const platform::AudioHandle next = audio_->StreamFromMemory(data.data(), data.size());
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, freed);  // the channel is reused, the handle is not
    EXPECT_EQ(audio_->IsActive(freed), AUDIO_STOPPED);
    ASSERT_TRUE(audio_->Play(next, false));
    // The new stream may now be playing on the channel the old handle once had. If a handle were
    // no more than a channel number, the stale one would answer PLAYING here.
    EXPECT_EQ(audio_->IsActive(freed), AUDIO_STOPPED);
}

TEST_F(SdlAudioTest, DataThatIsNoSoundGivesNoStream) {
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', 0, 1, 2, 3, 4};
    EXPECT_EQ(audio_->StreamFromMemory(junk, sizeof junk), 0u);
    // A null pointer with a nonzero size gets the same answer as junk data: handle 0, which means
    // no stream.
    EXPECT_EQ(audio_->StreamFromMemory(nullptr, 10), 0u);
}

TEST_F(SdlAudioTest, AnEndedStreamStartsAgainFromTheBeginning) {
    MixWatcher watcher;
    watcher.Attach(*audio_);
    const auto data = wav::Sine(0.01);
    const platform::AudioHandle handle = audio_->StreamFromMemory(data.data(), data.size());
    // Reset first: the device may mix the whole 10 ms before Play returns.
    watcher.Reset();
    ASSERT_TRUE(audio_->Play(handle, false));
    // A peak above 0 proves the short sound reached the mix before it ended, so the STOPPED below
    // is not that of a stream that never started.
    EXPECT_GT(watcher.PeakOver(4096), 0);  // four blocks: the 10 ms are over
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_STOPPED);
    // No restart is asked for: a stream that ran out counts as stopped, so a plain Play is enough
    // to start it anew.
    ASSERT_TRUE(audio_->Play(handle, false));
    EXPECT_EQ(audio_->IsActive(handle), AUDIO_PLAYING);
}

TEST_F(SdlAudioTest, MasterGainScalesStreamsAndMusic) {
    MixWatcher watcher;
    watcher.Attach(*audio_);
    const auto data = wav::Sine(3.0, 1000.0, 0.5);
    const platform::AudioHandle handle = audio_->StreamFromMemory(data.data(), data.size());
    ASSERT_TRUE(audio_->Play(handle, false));
    audio_->SetMasterGain(1.0f);
    watcher.PeakOver(2048);
    watcher.Reset();
    const int full = watcher.PeakOver(2048);
    // Half of full scale is 32767 * 0.5, or about 16383. The margin of 400 allows for sampled
    // peaks that fall a little beside the true crest.
    EXPECT_NEAR(full, 16383, 400);
    audio_->SetMasterGain(0.0f);
    EXPECT_FLOAT_EQ(audio_->GetMasterGain(), 0.0f);
    watcher.PeakOver(2048);
    watcher.Reset();
    // The three-second stream is still playing, so silence here comes from the gain, and it must
    // be exact.
    EXPECT_EQ(watcher.PeakOver(2048), 0);
}

// Writes one level into every sample of the music slot.
class LevelRenderer final : public platform::MusicRenderer {
public:
    // frames counts stereo pairs, so the buffer takes frames * 2 samples. A constant level makes
    // the expected peak independent of where a block begins.
    void RenderMusic(int16_t* samples, size_t frames) override {
        std::fill(samples, samples + frames * 2, int16_t{20000});
    }
};

TEST_F(SdlAudioTest, TheMusicSlotPlaysItsRendererUnderTheMasterGain) {
    MixWatcher watcher;
    watcher.Attach(*audio_);
    LevelRenderer renderer;
    // The gain is set before the renderer, so no music block is mixed at another gain.
    audio_->SetMasterGain(0.5f);
    audio_->SetMusicRenderer(&renderer);
    watcher.PeakOver(2048);  // a block mixed before the change may still count
    watcher.Reset();
    // 20000 * 0.5 = 10000; the margin of 2 is for rounding.
    EXPECT_NEAR(watcher.PeakOver(2048), 10000, 2);
    // The slot was given the address of a local object, so it must be emptied before renderer goes
    // out of scope.
    audio_->SetMusicRenderer(nullptr);
    watcher.PeakOver(2048);
    watcher.Reset();
    EXPECT_EQ(watcher.PeakOver(2048), 0);
}

}  // namespace
