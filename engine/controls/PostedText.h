#pragma once
// Texts that travel in a message's param1 as a malloc'd, zero-terminated
// copy. The sender makes the copy so that the text outlives whatever it came
// from (a link element a trim frees before the message arrives, an input box
// cleared by its owner); the receiver owns it and frees it, which
// TakePostedText does by scope. malloc, not new: EVT_FREE_PAYLOAD and the
// frame release such payloads with free.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/EngineMessage.h"

struct PostedTextFree {
    void operator()(char* text) const { std::free(text); }
};
using PostedText = std::unique_ptr<char, PostedTextFree>;

// A zero-terminated heap copy of text (it ends at a zero byte inside text);
// null only when memory runs out.
PostedText CopyPostedText(std::string_view text);

// Takes ownership of a param1 that carries a posted text (0: none).
inline PostedText TakePostedText(uintptr_t param1) { return PostedText(reinterpret_cast<char*>(param1)); }

// Hands the copy to a message: param1 of the record it is posted or sent in.
inline uintptr_t ReleasePostedText(PostedText text) { return reinterpret_cast<uintptr_t>(text.release()); }

class SceneObject;

// Posts {target, code, heap copy of text, param2} from sender. Nothing is
// posted without a target or a code; a copy the queue refuses is freed here,
// and one whose target is gone before it arrives is freed by the engine.
// True when the message is on its way.
bool PostTextEvent(SceneObject& sender, uint32_t target, uint32_t code, std::string_view text, uintptr_t param2 = 0);

// Posts message from sender with a payload that its target owns once it is
// delivered; release frees the payload should it never be (the target gone
// first, the engine torn down). False when refused: the payload is still the
// caller's. A message without a target or a code is refused.
bool PostOwnedEvent(SceneObject& sender, const EngineMessage& message, PayloadRelease release);
