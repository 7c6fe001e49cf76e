/*
 * Plays nothing and instead keeps a record per stream, found by its handle in streams_, with its
 * state and counts of starts, resumes and stops for a test to read through Find. StreamFromMemory
 * makes the record, Play, Pause and StopChannel move its activity, and StreamFree erases it. The
 * music slot runs only when RenderMusic is called, on the caller's thread.
 */
#include "platform/AudioScripted.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool ScriptedAudio::Open() {
    if (refuseOpen) return false;
    isOpen_ = true;
    return true;
}

AudioHandle ScriptedAudio::StreamFromMemory(const void* data, size_t length) {
    if (!isOpen_ || data == nullptr || length == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!refusedPrefix.empty() && length >= refusedPrefix.size() &&
        std::memcmp(bytes, refusedPrefix.data(), refusedPrefix.size()) == 0) {
        return 0;
    }
    StreamRecord record;
    record.data.assign(bytes, bytes + length);
    const AudioHandle handle = nextHandle_++;
    streams_.emplace(handle, std::move(record));
    return handle;
}

bool ScriptedAudio::StreamFree(AudioHandle handle) { return streams_.erase(handle) != 0; }

bool ScriptedAudio::Play(AudioHandle handle, bool restart) {
    StreamRecord* stream = FindMutable(handle);
    if (stream == nullptr) return false;
    // A stream already playing is left alone and not counted. Play, Pause, Play without restart
    // gives starts 1 and resumes 1; a Play with restart then makes starts 2.
    if (!restart && stream->activity == AUDIO_PLAYING) return true;
    if (!restart && stream->activity == AUDIO_PAUSED) {
        stream->activity = AUDIO_PLAYING;
        ++stream->resumes;
        return true;
    }
    stream->activity = AUDIO_PLAYING;
    ++stream->starts;
    return true;
}

bool ScriptedAudio::Pause(AudioHandle handle) {
    StreamRecord* stream = FindMutable(handle);
    if (stream == nullptr) return false;
    if (stream->activity == AUDIO_PLAYING) stream->activity = AUDIO_PAUSED;
    return true;
}

bool ScriptedAudio::StopChannel(AudioHandle handle) {
    StreamRecord* stream = FindMutable(handle);
    if (stream == nullptr) return false;
    stream->activity = AUDIO_STOPPED;
    // Counted even when the stream was already stopped. EndChannel leaves this count alone, so a
    // test can tell a stop from a stream that ran out.
    ++stream->stops;
    return true;
}

int ScriptedAudio::IsActive(AudioHandle handle) const {
    const StreamRecord* stream = Find(handle);
    return stream == nullptr ? AUDIO_STOPPED : stream->activity;
}

void ScriptedAudio::EndChannel(AudioHandle handle) {
    StreamRecord* stream = FindMutable(handle);
    if (stream != nullptr && stream->activity == AUDIO_PLAYING) stream->activity = AUDIO_STOPPED;
}

const ScriptedAudio::StreamRecord* ScriptedAudio::Find(AudioHandle handle) const {
    auto it = streams_.find(handle);
    return it == streams_.end() ? nullptr : &it->second;
}

ScriptedAudio::StreamRecord* ScriptedAudio::FindMutable(AudioHandle handle) {
    auto it = streams_.find(handle);
    return it == streams_.end() ? nullptr : &it->second;
}

void ScriptedAudio::RenderMusic(int16_t* samples, size_t frames) {
    // Silence first, so an empty slot still gives the tap defined samples. The tap comes after the
    // gain and sees the scaled values.
    std::fill(samples, samples + frames * AUDIO_CHANNELS, int16_t{0});
    if (renderer_ != nullptr) renderer_->RenderMusic(samples, frames);
    ApplyGain(samples, frames * AUDIO_CHANNELS, gain_);
    if (tap_) tap_(samples, frames * AUDIO_CHANNELS);
}

}  // namespace platform
