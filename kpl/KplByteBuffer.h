#pragma once
// The growable byte buffer that carries socket data. The data always starts
// at the block's start; the capacity is a multiple of 1024 and never
// shrinks. Reserve and Fit size the block exactly (rounded up to 1024);
// Append, Prepend and Grow at least double it when it is too small.
//
//   begin_                end_                  begin_ + capacity_
//   | data (GetSize())    | free                 |
#include <cstddef>
#include <cstdint>

class CKplByteBuffer {
public:
    static constexpr size_t kStep = 1024;

    CKplByteBuffer() = default;
    virtual ~CKplByteBuffer();
    CKplByteBuffer(const CKplByteBuffer&) = delete;
    CKplByteBuffer& operator=(const CKplByteBuffer&) = delete;
    CKplByteBuffer(CKplByteBuffer&& other) noexcept;
    CKplByteBuffer& operator=(CKplByteBuffer&& other) noexcept;

    size_t GetSize() const { return static_cast<size_t>(end_ - begin_); }
    size_t GetCapacity() const { return capacity_; }

    // Grows the block to ceil(n / 1024) * 1024 when the capacity is below n:
    // the new capacity, or 0 when nothing changed.
    size_t Reserve(size_t n);
    // Grows the block to ceil(n / 1024) * 1024 when fewer than n bytes are held
    // and the capacity is below that: the new capacity, or 0.
    size_t Fit(size_t n);
    // Empties the buffer; the capacity becomes at least 1024.
    void Clear();
    size_t Append(const void* bytes, size_t n);
    size_t Prepend(const void* bytes, size_t n);
    // Removes up to n bytes from the front: the count removed, or 0 (nothing
    // removed) when n exceeds the capacity.
    size_t Consume(size_t n);
    // Copies up to n bytes from the front into dst and removes them: the
    // count read, or 0 when n exceeds the capacity.
    size_t Read(void* dst, size_t n);
    // Extends the data by n bytes left for the caller to fill: their address.
    uint8_t* Grow(size_t n);
    // Keeps the first n bytes (nothing happens when n is not below the size).
    void Truncate(size_t n);
    // The byte at offset; null without a block.
    uint8_t* GetData(size_t offset = 0) { return begin_ ? begin_ + offset : nullptr; }
    const uint8_t* GetData(size_t offset = 0) const { return begin_ ? begin_ + offset : nullptr; }

private:
    void Regrow(size_t capacity);
    void GrowFor(size_t n);

    uint8_t* begin_ = nullptr;
    uint8_t* end_ = nullptr;
    size_t capacity_ = 0;
};
