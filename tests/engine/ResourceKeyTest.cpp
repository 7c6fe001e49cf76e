#include "engine/ResourceKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected values computed independently with python3 straight from the
// formulas (32-bit wrap-around; bytes signed for RS and JS, unsigned for 31).
struct HashCase {
    const char* label;
    std::string text;
    uint32_t rs;
    uint32_t js;
    uint32_t h31;
};

TEST(ResourceKey, HashesMatchIndependentVectors) {
    const HashCase cases[] = {
        {"empty", "", 0u, 1315423911u, 0u},
        {"one letter", "a", 97u, 787808333u, 97u},
        {"resource name", "btn_StartGame.imge", 746640555u, 674030552u, 4194817951u},
        {"extension", ".imge", 1397249876u, 1032105973u, 45718064u},
        // GBK bytes above 0x7F count negative in RS and JS only.
        {"GBK bytes", "\xB0\xB4\xC5\xA5", 1397204828u, 1085795246u, 5422468u},
    };
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HashRS(c.text), c.rs);
        EXPECT_EQ(HashJS(c.text), c.js);
        EXPECT_EQ(Hash31(c.text), c.h31);
        const ResourceKey key = MakeResourceKey(c.text);
        EXPECT_EQ(key, (ResourceKey{c.rs, c.js, c.h31}));
    }
    EXPECT_EQ(HashExtension(".imge"), 1397249876u);
}

TEST(ResourceKey, HashesStopAtAZeroByteLikeACString) {
    EXPECT_EQ(MakeResourceKey(std::string("ab\0cd", 5)), MakeResourceKey("ab"));
}

TEST(ResourceKey, LessComparesWordsInOrderAsUnsigned) {
    const ResourceKey small{1, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const ResourceKey big{0x80000000u, 0, 0};  // would be negative if compared signed
    EXPECT_TRUE(ResourceKeyLess(small, big));
    EXPECT_FALSE(ResourceKeyLess(big, small));
    EXPECT_TRUE(ResourceKeyLess({1, 2, 3}, {1, 3, 0}));
    EXPECT_TRUE(ResourceKeyLess({1, 2, 3}, {1, 2, 0x80000000u}));
    EXPECT_FALSE(ResourceKeyLess({1, 2, 3}, {1, 2, 3}));
}

}  // namespace
