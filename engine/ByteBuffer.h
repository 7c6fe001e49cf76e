#pragma once
// A growable byte buffer with a cursor, used to build replay bodies (Reset,
// then Append) and to read them back (Seek, Skip, Read).
//
//   0            cursor            length          capacity
//   | data ...... | ... data ...... | zero-filled ... |
//
// The cursor starts at 0 and always stays within [0, length]; reads never
// pass the length.
#include <cstdint>
#include <memory>

class ByteBuffer {
public:
    ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

    // Empties the buffer: length 0, cursor at the start, storage zero-filled.
    void Reset();
    // Writes count bytes at the cursor, growing the storage as needed, and
    // moves the cursor past them. Returns the new length. A count that would
    // take the length past 2 GiB is refused (nothing written).
    uint32_t Append(const void* bytes, uint32_t count);
    // Doubles the storage, keeping the content.
    void Grow();
    // Moves the cursor to offset, clamped to the length.
    void Seek(uint32_t offset);
    // Moves the cursor by count (negative moves back), clamped to [0, length].
    void Skip(int64_t count);
    // Copies count bytes from the cursor and moves past them; false (nothing
    // copied, cursor unchanged) when fewer than count bytes remain.
    [[nodiscard]] bool Read(void* out, uint32_t count);

    // The address of offset, or null beyond the length (offset == length gives
    // the address just past the data). With a count, null unless count bytes
    // from offset lie within the length.
    uint8_t* GetAt(uint32_t offset, uint32_t count = 0);
    uint32_t GetLength() const { return length_; }
    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetPosition() const { return cursor_; }
    uint32_t GetRemaining() const { return length_ - cursor_; }
    uint8_t* GetData() { return data_.get(); }
    const uint8_t* GetData() const { return data_.get(); }

private:
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    std::unique_ptr<uint8_t[]> data_;
    uint32_t cursor_ = 0;  // offset into data_
};
