#include <gtest/gtest.h>

#include <string>

namespace {

// The system's texts are written in UTF-8 source and must be GBK bytes in the
// program; a build without -fexec-charset=GBK would show every one of them
// as mojibake.
TEST(Charset, NarrowLiteralsAreGbkInTheProgram) {
#ifdef TRVK_UTF8_LITERALS
    GTEST_SKIP() << "this build keeps UTF-8 literals";
#else
    const std::string notice = "系统通知";
    EXPECT_EQ(notice, "\xcf\xb5\xcd\xb3\xcd\xa8\xd6\xaa");
    EXPECT_EQ(std::string("牌").size(), 2u);
#endif
}

}  // namespace
