#include "engine/controls/PostedText.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/SceneObject.h"

PostedText CopyPostedText(std::string_view text) {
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
    char* const raw = copy.get();
    if (sender.PostEvent(EngineMessage(target, code, ReleasePostedText(std::move(copy)), param2)) == 0) {
        std::free(raw);
        return false;
    }
    return true;
}
