/*
 * Keeps the data contiguous from the start of one heap block, so taking bytes from the front
 * slides the rest down. Enlarging goes through Regrow, which Reserve and Fit call directly and the
 * appending methods reach through GrowFor. A regrow replaces the block, so pointers from GetData
 * or Grow do not outlive it.
 */
#include "kpl/KplByteBuffer.h"

#include <cstring>
#include <utility>

namespace {

// 1 and 1024 both give 1024, 1025 gives 2048, and 0 stays 0.
size_t RoundUpToStep(size_t n) {
    return (n + CKplByteBuffer::kStep - 1) / CKplByteBuffer::kStep * CKplByteBuffer::kStep;
}

}  // namespace

CKplByteBuffer::~CKplByteBuffer() { delete[] begin_; }

CKplByteBuffer::CKplByteBuffer(CKplByteBuffer&& other) noexcept
    : begin_(std::exchange(other.begin_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {}

CKplByteBuffer& CKplByteBuffer::operator=(CKplByteBuffer&& other) noexcept {
    if (this != &other) {
        delete[] begin_;
        begin_ = std::exchange(other.begin_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

// The capacity must be at least the current size. Allocation comes first, so if new throws the
// buffer is unchanged.
void CKplByteBuffer::Regrow(size_t capacity) {
    const size_t size = GetSize();
    uint8_t* block = new uint8_t[capacity];
    if (size) std::memcpy(block, begin_, size);
    delete[] begin_;
    begin_ = block;
    end_ = block + size;
    capacity_ = capacity;
}

void CKplByteBuffer::GrowFor(size_t n) {
    // Appends double the block rather than add 1024 bytes at a time, so a
    // buffer filled piece by piece is copied O(log n) times, not O(n).
    if (capacity_ >= n) return;
    // From 1024, a need of 1500 gives 2048, while a need of 5000 exceeds the doubled size and
    // gives 5120.
    Regrow(RoundUpToStep(n > 2 * capacity_ ? n : 2 * capacity_));
}

size_t CKplByteBuffer::Reserve(size_t n) {
    if (capacity_ >= n) return 0;
    Regrow(RoundUpToStep(n));
    return capacity_;
}

size_t CKplByteBuffer::Fit(size_t n) {
    const size_t rounded = RoundUpToStep(n);
    if (GetSize() >= n || capacity_ >= rounded) return 0;
    Regrow(rounded);
    return capacity_;
}

void CKplByteBuffer::Clear() {
    end_ = begin_;
    Fit(kStep);
}

size_t CKplByteBuffer::Append(const void* bytes, size_t n) {
    if (n == 0) return 0;
    GrowFor(GetSize() + n);
    std::memcpy(end_, bytes, n);
    end_ += n;
    return n;
}

size_t CKplByteBuffer::Prepend(const void* bytes, size_t n) {
    if (n == 0) return 0;
    GrowFor(GetSize() + n);
    // The two ranges overlap when n is below the size, hence memmove.
    std::memmove(begin_ + n, begin_, GetSize());
    std::memcpy(begin_, bytes, n);
    end_ += n;
    return n;
}

size_t CKplByteBuffer::Consume(size_t n) {
    // The limit is the capacity, not the size: with 10 bytes held in a 1024-byte block, 1024
    // removes 10 and 1025 removes none.
    if (n > capacity_) return 0;
    const size_t size = GetSize();
    const size_t removed = n < size ? n : size;
    if (removed == 0) return 0;
    std::memmove(begin_, begin_ + removed, size - removed);
    end_ -= removed;
    return removed;
}

size_t CKplByteBuffer::Read(void* dst, size_t n) {
    if (n > capacity_) return 0;
    const size_t size = GetSize();
    const size_t count = n < size ? n : size;
    if (count == 0) return 0;
    std::memcpy(dst, begin_, count);
    return Consume(count);
}

uint8_t* CKplByteBuffer::Grow(size_t n) {
    GrowFor(GetSize() + n);
    uint8_t* at = end_;
    end_ += n;
    return at;
}

void CKplByteBuffer::Truncate(size_t n) {
    if (n < GetSize()) end_ = begin_ + n;
}
