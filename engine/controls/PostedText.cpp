/*
 * Copies texts to the heap and posts them as events, keeping each payload with exactly one owner.
 * PostTextEvent makes the copy and passes it through PostOwnedEvent, giving up ownership only
 * after the post is accepted.
 */
#include "engine/controls/PostedText.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"

PostedText CopyPostedText(std::string_view text) {
    // Without a zero byte find gives npos, the largest size, so min picks the full length; five
    // bytes with a zero at index 2 give 2.
    const size_t length = std::min(text.size(), text.find('\0'));
    PostedText copy(static_cast<char*>(std::malloc(length + 1)));
    if (copy == nullptr) return copy;
    std::memcpy(copy.get(), text.data(), length);
    copy.get()[length] = '\0';
    return copy;
}

bool PostTextEvent(SceneObject& sender, uint32_t target, uint32_t code, std::string_view text, uintptr_t param2) {
    if (target == 0 || code == 0) return false;
    PostedText copy = CopyPostedText(text);
    if (copy == nullptr) return false;
    // The message only borrows the pointer here: if the post is refused, copy still owns the text
    // and frees it on return.
    if (!PostOwnedEvent(sender, EngineMessage(target, code, reinterpret_cast<uintptr_t>(copy.get()), param2),
                        &FreeMallocParam1)) {
        return false;
    }
    (void)copy.release();  // the message's now
    return true;
}

bool PostOwnedEvent(SceneObject& sender, const EngineMessage& message, PayloadRelease release) {
    if (!sender.IsRegistered() || message.IsEmpty()) return false;
    return sender.GetObjectModule()->PostToObject(message, release) != 0;
}
