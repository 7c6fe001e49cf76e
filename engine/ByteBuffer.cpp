/*
 * Keeps bytes in one heap block that doubles when full, with writes and reads sharing a single
 * cursor. Append leaves the cursor after what it wrote, so a Seek(0) has to come before Read can
 * return the same bytes. Growing moves the block, which leaves earlier pointers from GetAt or
 * GetData stale.
 */
#include "engine/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kInitialCapacity = 32;
// Doubling past this would overflow the 32-bit capacity.
constexpr uint32_t kMaxLength = 0x7FFFFFFFu;
}  // namespace

ByteBuffer::ByteBuffer() : capacity_(kInitialCapacity), data_(new uint8_t[kInitialCapacity]()) {}

void ByteBuffer::Reset() {
    length_ = 0;
    cursor_ = 0;
    std::memset(data_.get(), 0, capacity_);
}

uint32_t ByteBuffer::Append(const void* bytes, uint32_t count) {
    const uint64_t end = static_cast<uint64_t>(cursor_) + count;
    // Writing before the end overwrites without cutting the tail: cursor 2, length 10 and count 4
    // give end 6, and the length stays 10.
    const uint64_t newLength = std::max<uint64_t>(length_, end);
    if (newLength >= kMaxLength) return length_;
    // Grows while the data would fill the storage exactly too, so there is
    // always a zero byte after the data.
    while (newLength >= capacity_) Grow();
    if (count != 0) std::memcpy(data_.get() + cursor_, bytes, count);
    cursor_ = static_cast<uint32_t>(end);
    length_ = static_cast<uint32_t>(newLength);
    return length_;
}

void ByteBuffer::Grow() {
    const uint32_t newCapacity = capacity_ * 2;
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[newCapacity]());
    std::memcpy(bigger.get(), data_.get(), capacity_);
    data_ = std::move(bigger);
    capacity_ = newCapacity;
}

void ByteBuffer::Seek(uint32_t offset) { cursor_ = std::min(offset, length_); }

void ByteBuffer::Skip(int64_t count) {
    const int64_t target = static_cast<int64_t>(cursor_) + count;
    cursor_ = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, length_));
}

bool ByteBuffer::Read(void* out, uint32_t count) {
    // Compared with the remainder, not as cursor_ + count, which could wrap in 32 bits.
    if (count > GetRemaining()) return false;
    if (count != 0) std::memcpy(out, data_.get() + cursor_, count);
    cursor_ += count;
    return true;
}

uint8_t* ByteBuffer::GetAt(uint32_t offset, uint32_t count) {
    if (static_cast<uint64_t>(offset) + count > length_) return nullptr;
    return data_.get() + offset;
}
