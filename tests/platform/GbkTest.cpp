/*
 * Checks the conversion between GBK bytes and UTF-8 in both directions, with the converter called
 * as a plain function on whole strings. Small tables fix the exact bytes for valid text, for
 * GB18030 input beyond GBK and for broken input. A sweep over the two-byte code range and a long
 * text then cover what tables cannot. Decoding marks bad bytes with U+FFFD, while encoding follows
 * the policy passed in: drop the character or write a question mark.
 */
#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::GbkToUtf8;
using platform::Unmappable;
using platform::Utf8ToGbk;

// A u8 literal has char8_t elements in C++20 and does not convert to std::string, so its code
// units are copied one by one.
std::string U8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Gbk, RoundTripsTextBothWays) {
    struct Case {
        const char* label;
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "skins\\skin.ini", "skins\\skin.ini"},
        {"notice", "\xcf\xb5\xcd\xb3\xcd\xa8\xd6\xaa", U8(u8"系统通知")},
        {"mixed",
         "A\xc5\xc6"
         "1",
         U8(u8"A牌1")},
        {"trail byte 0x5C", "\xd5\x5c\x81\x5c", U8(u8"誠乗")},
        {"trail byte a letter", "\x81\x41\x81\x61", U8(u8"丄乤")},
        {"euro as code page 936 writes it", "\x80", U8(u8"€")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8, Unmappable::Question), c.gbk);
    }
}

// Only the decoding direction is checked: U+0080, which the first case yields, has no GBK form, as
// the next test shows.
TEST(Gbk, DecodesTheGb18030SupersetAndReplacesBrokenBytes) {
    struct Case {
        const char* label;
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"four-byte sequence", "\x81\x30\x81\x30", U8(u8"\u0080")},
        {"four-byte outside the BMP", "\x90\x30\x81\x30", U8(u8"\U00010000")},
        {"lead byte at the end", "ab\x81", "ab" + kReplacement},
        {"lead byte before ASCII keeps the ASCII", "\x81 x", kReplacement + " x"},
        {"0xFF",
         "\xff"
         "a",
         kReplacement + "a"},
        {"broken four-byte",
         "\x81\x30"
         "z",
         kReplacement + "0z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
}

// One replacement per character GBK lacks and per broken sequence (its longest
// start that could still have been valid).
TEST(Gbk, UnmappablePolicyAppliesOncePerCharacterOrBrokenSequence) {
    struct Case {
        const char* label;
        std::string utf8;
        std::string dropped;
        std::string questioned;
    };
    const Case cases[] = {
        {"emoji", U8(u8"a😀b"), "ab", "a?b"},
        {"character only GB18030 has", U8(u8"\u0080牌"), "\xc5\xc6", "?\xc5\xc6"},
        {"lone continuation byte", "a\x80z", "az", "a?z"},
        {"truncated sequence at the end", "a\xe7\x89", "a", "a?"},
        {"surrogate encoded", "\xed\xa0\x80", "", "???"},
        {"truncated sequence before ASCII",
         "\xf0\x9f\x98"
         "x",
         "x", "?x"},
        {"invalid lead bytes", "\xc0\xff", "", "??"},
        {"two unmappable in a row", U8(u8"😀😀"), "", "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Utf8ToGbk(c.utf8, Unmappable::Drop), c.dropped);
        // The surrogate case gives three marks because 0xED may only be followed by 0x80 to 0x9F:
        // 0xA0 breaks it at once, and the two bytes left are each invalid alone. F0 9F 98 is a
        // valid start, so it counts once.
        EXPECT_EQ(Utf8ToGbk(c.utf8, Unmappable::Question), c.questioned);
    }
}

// Each of the 21791 two-byte characters of GBK comes back as the same bytes.
// The other two-byte codes GB18030 reads are private-use characters GBK lacks,
// and 0xA2E3, the euro sign, which GBK writes as 0x80.
TEST(Gbk, EveryTwoByteCharacterRoundTrips) {
    int roundTrips = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            std::string utf8 = GbkToUtf8(gbk);
            // With Drop, a character GBK lacks gives an empty string, which the check below can
            // tell from a wrong mapping.
            std::string back = Utf8ToGbk(utf8, Unmappable::Drop);
            if (back == gbk) {
                ++roundTrips;
            } else {
                EXPECT_TRUE(back.empty() || (gbk == "\xa2\xe3" && back == "\x80")) << std::hex << lead << trail;
            }
        }
    }
    EXPECT_EQ(roundTrips, 21791);
}

TEST(Gbk, LongTextCrossesTheConverterBuffer) {
    std::string gbk;
    std::string utf8;
    for (int i = 0; i < 5000; ++i) {
        gbk += "\xc5\xc6";
        utf8 += U8(u8"牌");
        // Seven single bad bytes (i = 0, 777, up to 4662) shift the two-byte pairs between even
        // and odd offsets, so a buffer edge can fall inside a pair.
        if (i % 777 == 0) {
            gbk += "\xff";
            utf8 += kReplacement;
        }
    }
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    std::string clean;
    for (int i = 0; i < 5000; ++i) clean += "\xc5\xc6";
    EXPECT_EQ(Utf8ToGbk(GbkToUtf8(clean), Unmappable::Drop), clean);
}

}  // namespace
