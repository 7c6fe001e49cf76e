/*
 * Plays sound resources on the audio device, restarts them until their play count runs out and
 * posts a completion message at the end. A play by path or key takes a stream cached by an earlier
 * load, loads a new one, or replaces the single MIDI player, then appends an entry to the linked
 * list playing_. Update walks that list on each poll, while stopping or freeing a sound takes its
 * entries out early. Handle 0 means the MIDI player in the list, yet as the result of a play it
 * can also mean failure. Nothing loads until Init has succeeded.
 */
#include "engine/MusicModule.h"

#include <new>
#include <string>
#include <vector>

#include "engine/EngineFiles.h"
#include "engine/EngineLog.h"
#include "engine/ResourceModule.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

MusicModule::MusicModule(std::unique_ptr<platform::Audio> audio, platform::MidiSynthSettings midi)
    : audio_(audio != nullptr ? std::move(audio) : platform::CreateSdlAudio()),
      midiSettings_(std::move(midi)),
      entryPool_(sizeof(PlayEntry), 32) {}

// Entries still listed are freed without posting their messages. The cells go back before
// entryPool_, a member, is itself destroyed.
MusicModule::~MusicModule() {
    midiPlayer_.reset();
    while (playing_ != nullptr) {
        PlayEntry* next = playing_->next;
        FreeEntry(playing_);
        playing_ = next;
    }
}

platform::MidiSynthSettings MusicModule::DefaultMidiSettings() {
    platform::MidiSynthSettings settings;
    settings.soundfontPath = platform::GetPrivateProfileString("Sound", "SoundFont", platform::DefaultSoundfontPath(),
                                                               platform::ConfigDir() + "sound.ini");
    return settings;
}

int MusicModule::Init() {
    resources_ = dynamic_cast<ResourceModule*>(FindModule(ZENTRIX_MODULE_RESOURCE));
    if (resources_ == nullptr) return 0;
    if (!audio_->Open()) {
        WriteGameLog("MusicModule: no audio device, sounds stay silent");
        return 0;
    }
    isAudioOpen_ = true;
    // A volume set before the device was open was kept in volume_ and is applied here.
    audio_->SetMasterGain(volume_);
    SetInterval(100);
    return 1;
}

void MusicModule::Release() {
    // The player goes first because it plays on audio_, and the streams are freed while the device
    // is still open.
    DestroyMidiPlayer();
    for (auto& [key, record] : loaded_) audio_->StreamFree(record.stream);
    loaded_.clear();
    audio_->Close();
    isAudioOpen_ = false;
}

// No message code has an effect here; each is answered with 1.
int32_t MusicModule::OnMessage(uint32_t, uintptr_t, uintptr_t) { return 1; }

void MusicModule::Update() {
    DrainQueue();
    // A song that ended on the audio thread is stopped and reopened here,
    // which clears its playing flag for the walk below.
    if (midiPlayer_ != nullptr) midiPlayer_->Update();
    PlayEntry** link = &playing_;
    while (*link != nullptr) {
        PlayEntry* entry = *link;
        // Paused counts as not stopped, so a paused stream keeps its entry and its remaining
        // plays.
        if (IsPlaying(entry->handle) != platform::AUDIO_STOPPED) {
            link = &entry->next;
            continue;
        }
        // With plays = 2 the first end lowers remaining to 1 and restarts the sound, and the
        // second lowers it to 0 and finishes the entry. With 0 or less the first test fails,
        // nothing is counted and the sound restarts each time.
        if (entry->remaining > 0 && --entry->remaining == 0) {
            *link = entry->next;
            SendFinished(entry->message);
            FreeEntry(entry);
            continue;
        }
        ResumeSound(entry->handle, true);
        link = &entry->next;
    }
}

uint32_t MusicModule::PlaySound(const char* path, int plays, const EngineMessage& message) {
    // Muting only turns away new plays by path; sounds already in the list carry on.
    if (!isAudioOpen_ || muted_ || path == nullptr) return 0;
    return PlayByKey(MakeResourceKey(GetFileTitle(path) + ".sound"), plays, message);
}

uint32_t MusicModule::PlayByKey(const ResourceKey& key, int plays, const EngineMessage& message) {
    auto found = loaded_.find(key);
    if (found != loaded_.end()) return PlayChannel(found->second.stream, plays, message);
    uint32_t handle = 0;
    if (!LoadSound(key, &handle)) return 0;
    // A successful load that leaves the handle at 0 was a MIDI song, which is now in midiPlayer_
    // and has no stream to play.
    if (handle != 0) return PlayChannel(handle, plays, message);
    PlayMidi(plays, message);
    return 0;
}

// True with *handle still 0 means a MIDI song was loaded. A null handle is allowed and just loads
// the sound.
bool MusicModule::LoadSound(const ResourceKey& key, uint32_t* handle) {
    if (handle != nullptr) *handle = 0;
    if (resources_ == nullptr || !isAudioOpen_ || !resources_->Contains(key)) return false;
    const ResourceRecord* record = resources_->GetData(key);
    if (record == nullptr || !record->IsLoaded()) return false;
    const uint8_t* bytes = record->data.data();
    const size_t length = record->length;
    // The key ends in ".sound" for either kind when made from a path, so the record's own
    // extension hash decides.
    if (record->extHash == HashExtension(".mid") || record->extHash == HashExtension(".midi")) {
        // The old song ends before the new one is opened, so a failed Open leaves no player at
        // all.
        DestroyMidiPlayer();
        auto player = std::make_unique<MidiStreamPlayer>(midiSettings_, audio_.get());
        // The player gets its own copy of the bytes and does not depend on the resource record
        // staying loaded.
        if (!player->Open(std::vector<uint8_t>(bytes, bytes + length))) return false;
        midiPlayer_ = std::move(player);
        return true;
    }
    const platform::AudioHandle stream = audio_->StreamFromMemory(bytes, length);
    if (stream == 0) return false;
    loaded_[key].stream = stream;
    if (handle != nullptr) *handle = stream;
    return true;
}

uint32_t MusicModule::PlayChannel(uint32_t handle, int plays, const EngineMessage& message) {
    audio_->Play(handle, false);
    Append(handle, plays, message);
    return handle;
}

bool MusicModule::PlayMidi(int plays, const EngineMessage& message) {
    if (midiPlayer_ == nullptr) return false;
    midiPlayer_->Play(false);
    Append(0, plays, message);
    return true;
}

void MusicModule::Append(uint32_t handle, int plays, const EngineMessage& message) {
    void* cell = entryPool_.Alloc(sizeof(PlayEntry));
    // Without an entry the sound already started plays on, but is neither repeated nor reported.
    if (cell == nullptr) return;
    auto* entry = new (cell) PlayEntry{handle, plays, message, nullptr};
    PlayEntry** link = &playing_;
    while (*link != nullptr) link = &(*link)->next;
    *link = entry;
}

// Entries are built by placement new in pool cells, so the destructor is called by hand before the
// cell is returned; delete must not be used on them.
void MusicModule::FreeEntry(PlayEntry* entry) {
    entry->~PlayEntry();
    entryPool_.Free(entry);
}

void MusicModule::FinishEntries(uint32_t handle) {
    PlayEntry** link = &playing_;
    while (*link != nullptr) {
        PlayEntry* entry = *link;
        if (entry->handle != handle) {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        // The message lies inside the entry, so it is sent before the entry is freed.
        SendFinished(entry->message);
        FreeEntry(entry);
    }
}

void MusicModule::SendFinished(const EngineMessage& message) {
    // Without the object module (it unloads before this one) no object is
    // left to tell, and nothing would ever free the copy.
    if (message.code == 0 || FindModule(ZENTRIX_MODULE_OBJECT) == nullptr) return;
    auto copy = std::make_unique<EngineMessage>(message);  // the object module frees it, delivered or dropped
    // The last 0 means no release function, so the object module uses plain delete, which matches
    // make_unique.
    PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_SEND_EVENT_AND_FREE, reinterpret_cast<uintptr_t>(copy.release()), 0);
}

void MusicModule::SetVolume(float volume) {
    volume_ = volume;
    audio_->SetMasterGain(volume);
}

float MusicModule::GetVolume() const { return isAudioOpen_ ? audio_->GetMasterGain() : volume_; }

void MusicModule::DestroyMidiPlayer() {
    if (midiPlayer_ == nullptr) return;
    // Entries watching the old player would restart whatever replaces it.
    FinishEntries(0);
    midiPlayer_.reset();
}

void MusicModule::FreeSound(const char* path) {
    if (!isAudioOpen_ || muted_ || path == nullptr) return;
    auto found = loaded_.find(MakeResourceKey(GetFileTitle(path) + ".sound"));
    if (found == loaded_.end()) {
        // MIDI songs are never put in loaded_, so a name not found there is taken to mean the
        // song.
        DestroyMidiPlayer();
        return;
    }
    // Entries go before the stream, or Update would poll and restart a freed handle.
    FinishEntries(found->second.stream);
    audio_->StreamFree(found->second.stream);
    loaded_.erase(found);
}

void MusicModule::PauseSound(uint32_t handle) {
    if (handle == 0) {
        if (midiPlayer_ != nullptr) midiPlayer_->Pause();
        return;
    }
    audio_->Pause(handle);
}

void MusicModule::StopSound(uint32_t handle) {
    // Every entry of the handle goes, or Update would play the sound again.
    FinishEntries(handle);
    if (handle == 0) {
        if (midiPlayer_ != nullptr) midiPlayer_->Stop(true);
        return;
    }
    audio_->StopChannel(handle);
}

void MusicModule::ResumeSound(uint32_t handle, bool restart) {
    if (handle == 0) {
        // The restart flag is not used for the song: when Update gets here after its end, the
        // player has already been reopened.
        if (midiPlayer_ != nullptr) midiPlayer_->Play(false);
        return;
    }
    audio_->Play(handle, restart);
}

void MusicModule::StopAllSounds() {
    bool stopsSong = false;
    while (playing_ != nullptr) {
        PlayEntry* entry = playing_;
        // The entry is unlinked before it is freed, so playing_ never points at a returned cell.
        playing_ = entry->next;
        if (entry->handle == 0) {
            stopsSong = true;
        } else {
            audio_->StopChannel(entry->handle);
        }
        SendFinished(entry->message);
        FreeEntry(entry);
    }
    // The song is stopped once after the walk, however many entries were watching it.
    if (stopsSong && midiPlayer_ != nullptr) midiPlayer_->Stop(true);
}

int MusicModule::IsPlaying(uint32_t handle) const {
    if (handle == 0) return midiPlayer_ != nullptr && midiPlayer_->IsPlaying() ? platform::AUDIO_PLAYING : 0;
    return audio_->IsActive(handle);
}

// Counts entries, not distinct sounds: one stream played twice and still listed twice gives 2.
size_t MusicModule::GetPlayingCount() const {
    size_t count = 0;
    for (const PlayEntry* entry = playing_; entry != nullptr; entry = entry->next) ++count;
    return count;
}
