#pragma once
// The style state that rich text markup works on and every character run
// takes: font height, face, colour and style bits, and the box's face table,
// into which runs point. Also the run flags a run record carries.
//
// The face table is a fixed array of 20 names of 32 bytes (31 and the
// terminator), as the face field of a font record is. Remote chat can name
// any number of faces of any length, so the table never grows past 20: once
// it is full a new face gets entry 0, and names are cut at 31 bytes without
// splitting a double-byte character.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Run flags.
inline constexpr uint32_t RUN_SINGLE_BYTE = 0x0001;
inline constexpr uint32_t RUN_DOUBLE_BYTE = 0x0002;
inline constexpr uint32_t RUN_OBJECT = 0x0008;
inline constexpr uint32_t RUN_ITALIC = 0x0010;
inline constexpr uint32_t RUN_UNDERLINE = 0x0020;
inline constexpr uint32_t RUN_BOLD = 0x0080;
inline constexpr uint32_t RUN_SPELLED_LINK = 0x0100;        // the target is the text of consecutive such runs
inline constexpr uint32_t RUN_SPELLED_LINK_FIRST = 0x0200;  // also: a link-button object run
inline constexpr uint32_t RUN_LINK_FIRST = 0x0400;
inline constexpr uint32_t RUN_LINK_LAST = 0x0800;
inline constexpr uint32_t RUN_NEWLINE = 0x1000;
inline constexpr uint32_t RUN_LINK = 0x2000;
inline constexpr uint32_t RUN_NEVER_DRAWN = 0x4000;
inline constexpr uint32_t RUN_HIDDEN = 0x8000;
// The style bits markup sets; a character run ORs them into its flags.
inline constexpr uint32_t RUN_STYLE_BITS = RUN_ITALIC | RUN_UNDERLINE | RUN_BOLD | RUN_LINK;

// A face name of at most 31 bytes, terminated, held in place (styles are saved
// and restored by value on every markup call).
class RichFaceName {
public:
    static constexpr size_t kBytes = 32;

    RichFaceName() { bytes_.fill(0); }
    explicit RichFaceName(std::string_view name) { Set(name); }

    // Keeps CutFaceName(name).
    void Set(std::string_view name);
    std::string_view View() const { return std::string_view(bytes_.data()); }
    const char* CStr() const { return bytes_.data(); }

    bool operator==(const RichFaceName& other) const { return View() == other.View(); }

private:
    std::array<char, kBytes> bytes_;
};

// The longest start of `name` that fits 31 bytes and splits no character. A
// byte above 0x80 takes the next byte as its trail, so a lead byte left alone
// at the end (of the name or of the 31 bytes) is dropped with its character;
// the name also ends at a zero byte.
std::string_view CutFaceName(std::string_view name);

struct RichTextStyle {
    int fontHeight = 14;  // pixels
    RichFaceName face;
    uint32_t colour = 0x010101;  // COLORREF, red in the low byte
    uint32_t styleBits = 0;      // RUN_ITALIC, RUN_UNDERLINE, RUN_BOLD, RUN_LINK

    bool operator==(const RichTextStyle& other) const = default;
};

class RichFaceTable {
public:
    static constexpr int kCapacity = 20;

    RichFaceTable() = default;

    // Copies the (cut) name into the next entry and counts it, even when the
    // same name is already there; false, and nothing changes, when the table
    // is full.
    [[nodiscard]] bool AddFontFace(std::string_view name);
    // The entry holding the (cut) name, added when missing; entry 0 when it
    // is missing and the table is full.
    int FindOrAdd(std::string_view name);
    // The entry holding the (cut) name, or -1.
    int Find(std::string_view name) const;

    int Count() const { return count_; }
    // The name of an entry below Count(); its address stays put while the
    // table lives, so runs may keep it.
    const RichFaceName& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }
    // Forgets every entry from `count` on (the box's Clear keeps the first two).
    void KeepFirst(int count);

private:
    std::array<RichFaceName, kCapacity> entries_{};
    int count_ = 0;
};
