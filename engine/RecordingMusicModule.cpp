/*
 * Turns each request into one line of text and appends it to a shared list, playing nothing.
 * Calls() hands the lines out in call order until ClearCalls() empties the list. The only other
 * state is PlaySound's handle counter; the stop, pause and resume calls print whatever handle they
 * are given.
 */
#include "engine/RecordingMusicModule.h"

#include <cstdio>

int RecordingMusicModule::Init() {
    Record("init");
    return 1;
}

void RecordingMusicModule::Release() { Record("release"); }

int32_t RecordingMusicModule::OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2) {
    Record("message " + std::to_string(code) + " " + std::to_string(param1) + " " + std::to_string(param2));
    return 0;
}

uint32_t RecordingMusicModule::PlaySound(const char* path, int plays, const EngineMessage& message) {
    // Handles start at 1 and rise by one per play, even for a null path. ClearCalls() does not
    // restart the count.
    const uint32_t handle = nextHandle_++;
    std::string line = "play path=" + std::string(path != nullptr ? path : "") + " plays=" + std::to_string(plays) +
                       " handle=" + std::to_string(handle);
    // The completion message, when the caller asked for one.
    if (!message.IsEmpty()) line += " done=" + std::to_string(message.target) + ":" + std::to_string(message.code);
    Record(std::move(line));
    return handle;
}

void RecordingMusicModule::StopSound(uint32_t handle) { Record("stop handle=" + std::to_string(handle)); }
void RecordingMusicModule::PauseSound(uint32_t handle) { Record("pause handle=" + std::to_string(handle)); }

void RecordingMusicModule::ResumeSound(uint32_t handle, bool restart) {
    Record("resume handle=" + std::to_string(handle) + (restart ? " restart" : ""));
}

void RecordingMusicModule::FreeSound(const char* path) {
    Record("free path=" + std::string(path != nullptr ? path : ""));
}

void RecordingMusicModule::StopAllSounds() { Record("stop all"); }

void RecordingMusicModule::SetVolume(float volume) {
    char text[32];
    // Two decimals keep the recorded text stable: 0.5 becomes "volume 0.50".
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(volume));
    Record(std::string("volume ") + text);
}
