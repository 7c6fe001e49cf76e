/*
 * Checks that GBK text on the program's side and UTF-8 text on the desktop's side turn into each
 * other. The fixture builds an SDL window backend first, as SDL's clipboard needs its video side
 * running; the tests then write through one interface and read through the other.
 */
#include "platform/Clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/WindowBackend.h"

namespace {

// SDL's dummy video driver keeps the clipboard inside the process.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        backend_ = platform::CreateSdlWindowBackend();
        ASSERT_NE(backend_, nullptr);
    }

    std::unique_ptr<platform::WindowBackend> backend_;
};

TEST_F(Clipboard, RoundTripsGbkThroughTheDesktopsUtf8) {
    const std::string gbk = "a<c=5>b##\xc4\xe3\xba\xc3";  // "a<c=5>b##你好"
    ASSERT_TRUE(platform::SetClipboardText(gbk));
    char* desktop = SDL_GetClipboardText();
    EXPECT_STREQ(desktop, "a<c=5>b##\xe4\xbd\xa0\xe5\xa5\xbd") << "the desktop holds UTF-8";
    SDL_free(desktop);
    EXPECT_EQ(platform::GetClipboardText(), gbk);

    // The explicit length 8 carries the zero byte and "here" into the call; a plain literal would
    // already end at "cut".
    ASSERT_TRUE(platform::SetClipboardText(std::string_view("cut\0here", 8)));
    EXPECT_EQ(platform::GetClipboardText(), "cut") << "text ends at a zero byte, as CF_TEXT does";
}

TEST_F(Clipboard, CharactersGbkLacksBecomeQuestionMarksAndNoTextIsNone) {
    ASSERT_EQ(SDL_SetClipboardText("x\xf0\x9f\x98\x80y\xe4\xbd\xa0"), 0);  // "x😀y你"
    EXPECT_EQ(platform::GetClipboardText(), "x?y\xc4\xe3");

    ASSERT_EQ(SDL_SetClipboardText(""), 0);
    EXPECT_EQ(platform::GetClipboardText(), std::nullopt);
}

}  // namespace
