// The MIDI player: files refused at Open, conversion stopped as corrupt, and
// the player's life (play, pause, continue, stop, a song that ends by itself)
// on an offline stream, then on SDL's dummy driver racing the audio thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/MidiStreamPlayer.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/midi/SmfBuilder.h"

namespace {

// Returns a copy of the named golden file. An unknown name marks the test as failed but does not
// stop it, and the caller goes on with empty bytes.
smf::Bytes Fixture(const std::string& name) {
    for (auto& [fixtureName, bytes] : smf::GoldenFixtures()) {
        if (fixtureName == name) return bytes;
    }
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

// Each of these files must be refused at load, by the converter and by the player alike, before
// any playback is set up.
TEST(MidiStreamConverter, OpenRefusesMalformedFiles) {
    smf::Track note;
    note.Event(0, {0x90, 60, 100}).End();
    smf::Bytes noTrackTag = smf::File(0, 480, {note});
    // The header chunk takes 4 bytes of tag, 4 of length and 6 of data, so index 14 is the first
    // letter of the first track's MTrk tag.
    noTrackTag[14] = 'X';
    smf::Bytes truncatedDelta = smf::Header(0, 1, 480);
    // In a variable-length number a set high bit means that another byte follows. 0x81 promises
    // one and the track ends there.
    smf::AppendTrack(truncatedDelta, smf::Track().Raw({0x81}));
    // The header announces three tracks, but only one chunk is appended.
    smf::Bytes moreTracksThanData = smf::Header(1, 3, 480);
    smf::AppendTrack(moreTracksThanData, note);
    const struct {
        const char* label;
        smf::Bytes file;
    } cases[] = {
        {"bad MThd", Fixture("bad_mthd")},
        {"header length 7", Fixture("header_length_7")},
        {"chunk past the end", Fixture("chunk_past_end")},
        {"division 0", Fixture("division_0")},
        {"SMPTE division", Fixture("division_smpte")},
        {"no MTrk", noTrackTag},
        {"first delta cut short", truncatedDelta},
        {"more tracks than chunks", moreTracksThanData},
        {"shorter than a header", smf::Bytes{'M', 'T', 'h', 'd', 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MidiStreamConverter converter;
        EXPECT_FALSE(converter.Load(c.file.data(), c.file.size()));
        EXPECT_FALSE(converter.IsLoaded());
        // A null audio device leaves the player offline: its stream moves only when a test calls
        // Render.
        MidiStreamPlayer player({}, nullptr);
        EXPECT_FALSE(player.Open(c.file));
    }
}

// These files have sound chunks and load without complaint; the damage lies in the events and is
// met only when Fill converts them. The first Fill reports the track and the reason, and later
// ones return MIDI_CONVERT_STUCK instead of reading on from a bad position.
TEST(MidiStreamConverter, CorruptEventsStopTheConversion) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"missing_running_status", "Reference to missing running status."},
        {"sysex_past_track", "SysEx event truncated"},
        {"long_delta", "Delta time corrupt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const smf::Bytes file = Fixture(c.name);
        MidiStreamConverter converter;
        std::string reported;
        converter.SetTrackErrorSink([&](int track, const char* text) {
            EXPECT_EQ(track, 0);
            reported = text;
        });
        ASSERT_TRUE(converter.Load(file.data(), file.size()));
        MidiStreamBuffer buffer;
        EXPECT_EQ(converter.Fill(buffer, true, false), MIDI_CONVERT_CORRUPT);
        EXPECT_EQ(reported, c.text);
        EXPECT_EQ(converter.Fill(buffer, false, false), MIDI_CONVERT_STUCK);
    }
}

TEST(MidiStreamConverter, AMetaLengthPastTheTrackIsCorruptNotRead) {
    smf::Bytes file = smf::Header(0, 1, 480);
    // The text event claims 0x7F, or 127, bytes while just one is left in the track. The converter
    // has to compare the length with the track's end before it touches the data.
    smf::AppendTrack(file, smf::Track().Event(0, {0xFF, 0x01, 0x7F, 'x'}));
    MidiStreamConverter converter;
    ASSERT_TRUE(converter.Load(file.data(), file.size()));
    MidiStreamBuffer buffer;
    EXPECT_EQ(converter.Fill(buffer, true, false), MIDI_CONVERT_CORRUPT);
}

TEST(MidiStreamConverter, ALoopedSongStartsOverAndAnEmptyOneDoesNotSpin) {
    const smf::Bytes song = Fixture("no_tempo");
    MidiStreamConverter converter;
    ASSERT_TRUE(converter.Load(song.data(), song.size()));
    MidiStreamBuffer buffer;
    uint32_t events = 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(converter.Fill(buffer, false, true), MIDI_CONVERT_OK);
        // Each of these events takes 12 bytes of the buffer, so the filled size divided by 12 is
        // the number of events.
        events += buffer.filled / 12;
    }
    EXPECT_GT(events, 8u);  // more than the song's four events: it went round

    // A looped song without events could rewind for ever inside one Fill. The first call must
    // return, and the second must report the end in spite of the loop flag.
    const smf::Bytes empty = smf::File(0, 480, {smf::Track().End()});
    MidiStreamConverter silent;
    ASSERT_TRUE(silent.Load(empty.data(), empty.size()));
    EXPECT_EQ(silent.Fill(buffer, true, true), MIDI_CONVERT_OK);
    EXPECT_EQ(silent.Fill(buffer, false, true), MIDI_CONVERT_DONE);
}

TEST(MidiStreamConverter, EmptyTracksEndAtOnceAndRewindKeepsThemEnded) {
    smf::Track note;
    note.Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 0}).End();
    // The note track sits between two tracks without any events, so the converter has to skip an
    // ended track both before and after the one that plays.
    const smf::Bytes file = smf::File(1, 480, {smf::Track(), note, smf::Track()});
    MidiStreamConverter converter;
    ASSERT_TRUE(converter.Load(file.data(), file.size()));
    // The second turn repeats the first after a rewind. An empty track that came back to life
    // would change the event count or the result.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        MidiStreamBuffer buffer;
        uint32_t events = 0;
        int result = MIDI_CONVERT_OK;
        // The limit of ten fills turns a conversion that never ends into a failed check instead of
        // a hang.
        for (int i = 0; i < 10 && result == MIDI_CONVERT_OK; ++i) {
            result = converter.Fill(buffer, i == 0, false);
            events += buffer.filled / 12;
        }
        EXPECT_EQ(result, MIDI_CONVERT_DONE);
        EXPECT_EQ(events, 2u);
        // Rewind puts the tracks back to their start and ClearState drops the finished state; the
        // second turn relies on both.
        converter.Rewind();
        converter.ClearState();
    }
}

// A song of controller-7 changes: 127 at the start, 64 at tick 480, end at 960.
smf::Bytes VolumeSong() {
    smf::Track track;
    // At 500000 microseconds per 480 ticks the change comes at 0.5 s and the end at 1 s. Status
    // 0xB3 addresses channel 3 counted from 0, the one the tests pass to GetChannelVolume.
    track.Tempo(0, 500000).Event(0, {0xB3, 7, 127}).Event(480, {0xB3, 7, 64}).End(480);
    return smf::File(0, 480, {track});
}

// Plays the part of the audio thread: 441 stereo frames are 10 ms at 44100 Hz. The division drops
// a remainder, so ms should be a multiple of 10.
void RenderMs(MidiStreamPlayer& player, int ms) {
    int16_t block[441 * 2];
    for (int i = 0; i < ms / 10; ++i) player.GetStream().Render(block, 441);
}

// Renders in 10 ms steps until the song has ended and Update finished it.
int RenderUntilFinished(MidiStreamPlayer& player, int limitMs) {
    for (int ms = 0; ms < limitMs; ms += 10) {
        RenderMs(player, 10);
        if (player.Update()) return ms + 10;
    }
    return -1;
}

TEST(MidiStreamPlayer, ASongThatEndsReopensItselfAndClearsItsPlayingFlag) {
    MidiStreamPlayer player({}, nullptr);
    ASSERT_TRUE(player.Open(VolumeSong()));
    EXPECT_FALSE(player.Open(VolumeSong()));  // one file per player
    EXPECT_FALSE(player.IsPlaying());
    ASSERT_TRUE(player.Play(false));
    EXPECT_TRUE(player.IsPlaying());
    RenderMs(player, 100);
    EXPECT_EQ(player.GetChannelVolume(3), 100);
    // 600 ms in all, which is past the change at 500 ms.
    RenderMs(player, 500);
    EXPECT_EQ(player.GetChannelVolume(3), 50);  // 64 x 100 / 127
    const int endedAt = RenderUntilFinished(player, 3000);
    ASSERT_GT(endedAt, 0);
    EXPECT_LE(endedAt, 500);  // the song is 1 s long; 0.6 s had been rendered
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetStatus(), MIDI_STATUS_NORMAL);
    // The stream stays open after a natural end, so the next Play needs no new Open.
    EXPECT_TRUE(player.GetStream().IsOpen());

    // Reopened from the start: a second play hears the first volume again.
    ASSERT_TRUE(player.Play(false));
    RenderMs(player, 100);
    EXPECT_EQ(player.GetChannelVolume(3), 100);
    EXPECT_GT(RenderUntilFinished(player, 3000), 0);
}

TEST(MidiStreamPlayer, PlayOnAPausedPlayerContinuesIt) {
    MidiStreamPlayer player({}, nullptr);
    ASSERT_TRUE(player.Open(VolumeSong()));
    ASSERT_TRUE(player.Play(false));
    RenderMs(player, 300);
    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    const uint64_t frozen = player.GetStream().GetSamplePosition();
    RenderMs(player, 500);
    // Rendering goes on while the player is paused but must not move the position. Had the 500 ms
    // counted, the song would stand at 800 ms and the volume below would already be 50.
    EXPECT_EQ(player.GetStream().GetSamplePosition(), frozen);
    EXPECT_EQ(player.GetChannelVolume(3), 100);
    ASSERT_TRUE(player.Play(false));
    EXPECT_FALSE(player.IsPaused());
    RenderMs(player, 300);
    // 300 ms before the pause and 300 after it make 600, past the change at 500. A restarted song
    // would be at 300 ms and still report 100.
    EXPECT_EQ(player.GetChannelVolume(3), 50);  // went on from 0.3 s, not from 0
    EXPECT_GT(player.GetStream().GetSamplePosition(), frozen);
}

TEST(MidiStreamPlayer, StopWithReopenRewindsAndStopsAtOnce) {
    MidiStreamPlayer player({}, nullptr);
    ASSERT_TRUE(player.Open(VolumeSong()));
    ASSERT_TRUE(player.Play(false));
    RenderMs(player, 700);
    ASSERT_EQ(player.GetChannelVolume(3), 50);
    ASSERT_TRUE(player.Stop(true));
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.GetStream().IsOpen());
    // Two seconds are twice the length of the song, enough for one that was still running to reach
    // its end and make Update return true.
    RenderMs(player, 2000);
    EXPECT_FALSE(player.Update());  // stopped songs do not end again
    ASSERT_TRUE(player.Play(false));
    RenderMs(player, 100);
    EXPECT_EQ(player.GetChannelVolume(3), 100);
    // Without the reopen flag Stop closes the stream but keeps the loaded file, so the Play below
    // can set the stream up again.
    ASSERT_TRUE(player.Stop(false));
    EXPECT_FALSE(player.GetStream().IsOpen());
    ASSERT_TRUE(player.Play(false));  // set up again on demand
    EXPECT_TRUE(player.IsPlaying());
}

TEST(MidiStreamPlayer, SongsWithNothingOrACorruptMiddleStillEnd) {
    MidiStreamPlayer empty({}, nullptr);
    // A file with no tracks at all still opens and plays; it has to end through the same Update
    // path as a real song.
    ASSERT_TRUE(empty.Open(smf::File(1, 96, {})));
    ASSERT_TRUE(empty.Play(false));
    EXPECT_GT(RenderUntilFinished(empty, 500), 0);

    // Three seconds of notes, then a data byte where a status must be.
    smf::Track track;
    track.Tempo(0, 500000);
    // The 24 events lie 120 ticks apart from tick 0, so the last one is at 23 x 120 = 2760 ticks,
    // or 2.875 s.
    for (int i = 0; i < 12; ++i) track.Event(i == 0 ? 0 : 120, {0x90, 60, 90}).Event(120, {0x80, 60, 0});
    track.Event(0, {0xFF, 0x01, 0x01, 'x'}).Event(0, {0xF0, 0x01, 0xF7}).Raw({0x00, 0xF4}).End();
    MidiStreamPlayer corrupt({}, nullptr);
    ASSERT_TRUE(corrupt.Open(smf::File(0, 480, {track})));
    ASSERT_TRUE(corrupt.Play(false));
    const int endedAt = RenderUntilFinished(corrupt, 10000);
    // The lower bound shows that the notes before the damage were heard; the upper one shows that
    // the player ended soon after them instead of waiting for more data.
    EXPECT_GT(endedAt, 2500);
    EXPECT_LT(endedAt, 4000);
}

// Loses every buffer the stream hands back while it is told to.
class LosingPlayer : public MidiStreamPlayer {
public:
    LosingPlayer() : MidiStreamPlayer({}, nullptr) {}
    bool isLosing = false;
    // While losing, the call never reaches the base class, so the player goes on believing that
    // the buffer is still out. A plain bool is enough because the test renders on its own thread.
    void OnMidiOutDone(platform::MidiBuffer* header) override {
        if (!isLosing) MidiStreamPlayer::OnMidiOutDone(header);
    }
};

TEST(MidiStreamPlayer, StopWhileNoBufferComesBackStillClosesAndReopens) {
    testing_support::ScopedProgramDir programDir;
    LosingPlayer player;
    // Stop waits this long for its buffers before it gives up; a short wait keeps the test quick.
    player.SetReturnWaitMs(50);
    ASSERT_TRUE(player.Open(VolumeSong()));
    ASSERT_TRUE(player.Play(false));
    RenderMs(player, 100);
    player.isLosing = true;
    EXPECT_TRUE(player.Stop(true));
    // Has to be switched off before the next Play, whose buffers would otherwise be lost as well.
    player.isLosing = false;
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetStatus(), MIDI_STATUS_NORMAL);
    EXPECT_TRUE(player.GetStream().IsOpen());
    std::string logs;
    // Reads every file in the temporary program directory, so the test does not depend on the name
    // of the log.
    for (const auto& entry : std::filesystem::directory_iterator(programDir.Path())) {
        std::ifstream log(entry.path());
        logs.append(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(logs.find("buffers not returned within 50 ms"), std::string::npos);
    // And it plays again from the start.
    ASSERT_TRUE(player.Play(false));
    RenderMs(player, 100);
    EXPECT_EQ(player.GetChannelVolume(3), 100);
    EXPECT_GT(RenderUntilFinished(player, 3000), 0);
}

// Must run on a real audio thread: SDL's dummy driver plays a 20 ms song
// while the owner plays, pauses, continues, stops and lets it end.
TEST(MidiStreamPlayerThreads, TwoHundredRoundsRaceTheAudioThreadCleanly) {
    testing_support::ScopedProgramDir programDir;
    // Must be set before Open, which is where SDL picks its driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<platform::Audio> audio = platform::CreateSdlAudio();
    ASSERT_TRUE(audio->Open());
    smf::Track track;
    track.Tempo(0, 500000).Event(0, {0x90, 60, 90}).Event(19, {0x80, 60, 0}).End(1);
    {
        MidiStreamPlayer player({}, audio.get());
        ASSERT_TRUE(player.Open(smf::File(0, 480, {track})));  // 20 ticks: 20.8 ms
        int naturalEnds = 0;
        for (int round = 0; round < 200; ++round) {
            ASSERT_TRUE(player.Play(false));
            // Rounds take turns: pause and continue, pause and resume through Play, stop with
            // reopen, and no interference at all.
            switch (round % 4) {
                case 0:
                    player.Pause();
                    player.Continue();
                    break;
                case 1:
                    player.Pause();
                    ASSERT_TRUE(player.Play(false));
                    break;
                // The continue belongs to the for loop: a stopped song never ends by itself, so
                // the wait below is skipped. That happens in 50 of the 200 rounds and leaves 150
                // natural ends.
                case 2: ASSERT_TRUE(player.Stop(true)); continue;
                default: break;
            }
            // Let it end by itself; the owner finishes it in Update.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!player.Update() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_FALSE(player.IsPlaying()) << "round " << round;
            ++naturalEnds;
        }
        EXPECT_EQ(naturalEnds, 150);
    }
    audio->Close();
    for (const auto& entry : std::filesystem::directory_iterator(programDir.Path())) {
        std::ifstream log(entry.path());
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // The player logs this phrase when it gives up waiting for its buffers, so finding it
        // would mean that a race had lost one.
        EXPECT_EQ(text.find("not returned"), std::string::npos) << entry.path();
    }
}

}  // namespace
