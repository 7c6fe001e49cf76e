/*
 * Copies server bodies and text fields within given sizes, so later readers need not rely on the
 * sender's NUL.
 */
#include "frame/UserRecords.h"

// length_ must stay declared before bytes_, whose size is computed from it.
BoundedBody::BoundedBody(const uint8_t* body, size_t length, size_t recordBytes)
    : length_(body != nullptr ? std::min(length, kMaxBytes) : 0),
      bytes_(std::max(length_, std::min(recordBytes, kMaxBytes)) + 1, 0) {
    if (length_ != 0) std::memcpy(bytes_.data(), body, length_);
}

void CopyTextField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    if (size == 0) return;
    size_t used = 0;
    while (used < text.size()) {
        // A byte above 0x80 leads a double-byte character, which goes whole or not at all.
        const size_t step = static_cast<unsigned char>(text[used]) > 0x80 ? 2 : 1;
        // One byte stays free for the NUL: size 4 holds one double-byte character, not two.
        if (used + step > size - 1 || used + step > text.size()) break;
        used += step;
    }
    std::memcpy(field, text.data(), used);
}

std::string RecordText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
