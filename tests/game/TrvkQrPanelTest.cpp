// The QR-code panel: the BMP a text becomes, the notice's fields bounded by
// their 256 bytes and the body, a second code replacing the first in the
// engine's caches with the same button, board and picture, and the site
// button opening only web addresses, unsigned for other hosts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/CanvasObject.h"
#include "engine/ImageDescriptor.h"
#include "engine/PaintModule.h"
#include "engine/ResourceModule.h"
#include "engine/SpriteObject.h"
#include "engine/controls/ButtonControl.h"
#include "game/ui/TrvkQrPanel.h"
#include "platform/Paths.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/StubLinkOpener.h"
#include "tests/game/ExtrasRig.h"

namespace {

using game_test::ExtrasTest;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    // The fields of a BMP header lie at offsets such as 2 and 6, which are not aligned for a
    // 32-bit read, hence the copy. It takes the bytes in the host's order, so the result is right
    // on a little-endian machine. Neither reader checks the size; callers assert it first.
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A 211920 body: the length word, then the text and the site in their fields.
std::vector<uint8_t> Notice(int32_t length, const std::string& text, int32_t flag = 0, const std::string& site = "",
                            size_t bodyBytes = 520) {
    // The body is always built at its full 520 bytes and cut at the end, so each copy fits even
    // when a short body is asked for. The layout is the length at 0, 256 bytes of text from 4, the
    // flag at 260 and 256 bytes of site from 264.
    std::vector<uint8_t> body(520, 0);
    std::memcpy(body.data(), &length, 4);
    // The length word is not derived from the text, which lets a case make the two disagree. Text
    // longer than the field is cut here so that it cannot run into the flag, and a text that fills
    // the field has no NUL after it.
    std::memcpy(body.data() + kQrTextOffset, text.data(), std::min(text.size(), kQrFieldBytes));
    std::memcpy(body.data() + kQrSiteFlagOffset, &flag, 4);
    std::memcpy(body.data() + kQrSiteOffset, site.data(), std::min(site.size(), kQrFieldBytes));
    body.resize(bodyBytes);
    return body;
}

TEST(TrvkQrImageTest, OneCharacterIsA21ModuleCodeOf168PixelsTopDown) {
    const std::vector<uint8_t> bmp = MakeQrBitmap("A");
    // 21 modules of 8 pixels make 168. A row takes 168 * 3 = 504 bytes, already a multiple of 4
    // and so without padding, and 504 * 168 + 54 = 84726. The check has to stop the test on
    // failure, because the reads below index the bytes directly.
    ASSERT_EQ(bmp.size(), 84726u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), 84726u);
    EXPECT_EQ(Le32(bmp, 6), 0u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(static_cast<int32_t>(Le32(bmp, 18)), 168);
    // A negative height marks a BMP whose first row is the top one. With a positive height the
    // same bytes would show the code upside down.
    EXPECT_EQ(static_cast<int32_t>(Le32(bmp, 22)), -168);
    EXPECT_EQ(Le16(bmp, 26), 1);
    EXPECT_EQ(Le16(bmp, 28), 24);
    for (size_t at = 30; at < 54; ++at) EXPECT_EQ(bmp[at], 0) << at;
    // Top-down rows: the finder pattern's dark ring at the top left, its
    // light ring one module in, each module 8 x 8 pixels.
    auto pixel = [&](int x, int y) { return bmp[54 + size_t(y) * 168 * 3 + size_t(x) * 3]; };
    // Dark is 0 and light is 255. The code begins at the very first pixel, with no light margin
    // around it in the bitmap.
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(7, 7), 0);
    EXPECT_EQ(pixel(8, 8), 255);
    EXPECT_EQ(pixel(15, 15), 255);
    EXPECT_EQ(pixel(16, 16), 0);
    EXPECT_EQ(pixel(167, 0), 0);  // the top right finder
}

TEST(TrvkQrImageTest, ModulesBecomeBlocksAndNoModulesMakeNothing) {
    const uint8_t modules[4] = {1, 0, 0, 3};  // only bit 0 counts
    const std::vector<uint8_t> bmp = MakeQrBitmap(modules, 2);
    // Two modules a side give 16 pixels and rows of 48 bytes. The value 3 in the last module has
    // bit 0 set and must come out dark, just like 1.
    ASSERT_EQ(bmp.size(), 54u + 16 * 16 * 3);
    auto pixel = [&](int x, int y) { return bmp[54 + size_t(y) * 48 + size_t(x) * 3 + 1]; };
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(7, 7), 0);
    EXPECT_EQ(pixel(8, 0), 255);
    EXPECT_EQ(pixel(0, 8), 255);
    EXPECT_EQ(pixel(15, 15), 0);
    // A side of zero or a null array gives an empty result, not a header without pixels.
    EXPECT_TRUE(MakeQrBitmap(modules, 0).empty());
    EXPECT_TRUE(MakeQrBitmap(nullptr, 2).empty());
}

TEST(TrvkQrImageTest, TheNoticesFieldsStayWithinTheirBytesAndTheBody) {
    // This fills a field to its last byte, so a reader that looks only for a NUL would run on into
    // the flag.
    const std::string full(kQrFieldBytes, 'x');
    const struct Case {
        const char* label;
        std::vector<uint8_t> body;
        std::string text;
        bool hasSite;
        std::string site;
    } cases[] = {
        {"text and site", Notice(1, "A", 1, "https://m.example/"), "A", true, "https://m.example/"},
        {"server length shorter than the text", Notice(2, "ABCD"), "AB", false, ""},
        {"length past the NUL", Notice(200, "AB"), "AB", false, ""},
        {"length 300 and no NUL", Notice(300, full + "tail"), full, false, ""},
        {"negative length", Notice(-5, "AB"), "", false, ""},
        {"length 0 with a site", Notice(0, "AB", 1, "http://s.example/"), "", true, "http://s.example/"},
        {"flag 0 keeps no site", Notice(1, "A", 0, "http://s.example/"), "A", false, ""},
        {"site without a NUL", Notice(1, "A", 2, full), "A", true, full.substr(0, 255)},
        {"body ends inside the text", Notice(100, full, 0, "", 10), "xxxxxx", false, ""},
        {"body ends inside the site", Notice(1, "A", 1, "http://abc/", 270), "A", true, "http:/"},
        {"body of 2 bytes", Notice(1, "A", 0, "", 2), "", false, ""},
    };
    // The text ends at the nearest of four limits: the length word, the first NUL, 256 bytes and
    // the end of the body. A body of 10 bytes leaves 10 - 4 = 6 of them, and one of 270 leaves 270
    // - 264 = 6 for the site, "http:/". A site without a NUL stops at 255 bytes, one fewer than a
    // text may have. A negative length counts as no text, and a flag of 2 announces a site as 1
    // does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QrNotice notice = ReadQrNotice(c.body.data(), c.body.size());
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(notice.hasSite, c.hasSite);
        EXPECT_EQ(notice.site, c.site);
    }
    EXPECT_TRUE(ReadQrNotice(nullptr, 0).text.empty());
}

class TrvkQrPanelTest : public ExtrasTest {
protected:
    CQrCodePanel& Panel() { return *View().QrPanel(); }
    void Build(const std::vector<uint8_t>& body) { View().ShowQrCode(body.data(), body.size()); }
    // The pixels of the picture the engine decodes for the registered name.
    std::vector<uint8_t> Decoded() {
        // The pixels are copied out, four bytes each, so a result stays valid for comparison after
        // another code has replaced the image under the same name.
        ImageRef image;
        rig_.paint->GetImage(&image, kQrImageName, 0);
        if (image.descriptor == nullptr) return {};
        const auto* d = image.descriptor;
        return std::vector<uint8_t>(d->pixels.get(), d->pixels.get() + size_t(d->width) * d->height * 4);
    }
};

TEST_F(TrvkQrPanelTest, ANoticeRegistersTheBmpAndShowsTheButtonWithTheBoardHidden) {
    EXPECT_EQ(View().FindObjectByName("module_erweima"), &Panel());
    // The panel exists from the start, but its button is made only when a code arrives.
    EXPECT_EQ(Panel().QrButton(), nullptr);
    Build(Notice(1, "A"));
    const ResourceRecord* record = rig_.resources->GetData(MakeResourceKey("QRCode_Image.imge"));
    ASSERT_NE(record, nullptr);
    // The record's length decides how many bytes are compared, not the size of its buffer.
    EXPECT_EQ(std::vector<uint8_t>(record->data.begin(), record->data.begin() + record->length), MakeQrBitmap("A"));
    ASSERT_NE(Panel().QrButton(), nullptr);
    EXPECT_TRUE(Panel().QrButton()->IsShown());
    EXPECT_FALSE(Panel().Board()->IsShown());
    ASSERT_NE(Panel().Picture(), nullptr);
    // The picture has its own display size, independent of the 168 x 168 pixels that are decoded.
    EXPECT_EQ(Panel().Picture()->GetWidth(), 114);
    EXPECT_EQ(Panel().Picture()->GetHeight(), 123);
    EXPECT_EQ(Decoded().size(), size_t(168) * 168 * 4);
    // At the table's right edge, the board to its left, both inside the table.
    EXPECT_DOUBLE_EQ(Panel().QrButton()->GetRight(), 800);
    EXPECT_DOUBLE_EQ(Panel().Board()->GetRight(), Panel().QrButton()->GetLeft());
    EXPECT_GE(Panel().Board()->GetTop(), 0);

    Panel().SendEvent(EngineMessage(Panel().GetId(), QR_EVENT_BUTTON));
    EXPECT_TRUE(Panel().Board()->IsShown());
    EXPECT_TRUE(Panel().Picture()->IsShown());
    Panel().SendEvent(EngineMessage(Panel().GetId(), QR_EVENT_BUTTON));
    EXPECT_FALSE(Panel().Board()->IsShown());
    // The button event toggles the board. This third press opens it again, so the close event is
    // tested on an open board and not on one already hidden.
    Panel().SendEvent(EngineMessage(Panel().GetId(), QR_EVENT_BUTTON));
    Panel().SendEvent(EngineMessage(Panel().GetId(), QR_EVENT_CLOSE));
    EXPECT_FALSE(Panel().Board()->IsShown());
    EXPECT_FALSE(Panel().Picture()->IsShown());
}

TEST_F(TrvkQrPanelTest, ASecondCodeIsTheOneShownOnTheSameButtonBoardAndPicture) {
    Build(Notice(1, "A"));
    const std::vector<uint8_t> first = Decoded();
    ButtonControl* button = Panel().QrButton();
    CanvasObject* board = Panel().Board();
    SpriteObject* picture = Panel().Picture();
    Build(Notice(1, "B"));
    const std::vector<uint8_t> second = Decoded();
    // Both texts are one character long and give codes of the same size, so the difference found
    // next lies in the pixels alone.
    ASSERT_EQ(second.size(), first.size());
    EXPECT_NE(second, first);
    EXPECT_EQ(Panel().QrButton(), button);
    EXPECT_EQ(Panel().Board(), board);
    EXPECT_EQ(Panel().Picture(), picture);
    ImageRef shown, registered;
    picture->GetImageRef(shown);
    rig_.paint->GetImage(&registered, kQrImageName, 0);
    // Registering new bytes is not enough, since the picture could go on holding the image it was
    // given for A. Equal descriptors show that it was switched to the new one.
    EXPECT_EQ(shown.descriptor, registered.descriptor);
    // Only B's bytes are recorded under the name.
    const ResourceRecord* record = rig_.resources->GetData(MakeResourceKey("QRCode_Image.imge"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(record->data.begin(), record->data.begin() + record->length), MakeQrBitmap("B"));
}

TEST_F(TrvkQrPanelTest, ASiteAloneIsOnlyStored) {
    Build(Notice(0, "", 1, "https://m.example/app"));
    EXPECT_EQ(Panel().SiteAddress(), "https://m.example/app");
    // Without text there is nothing to encode, so neither a button nor an image record appears,
    // yet the address is kept.
    EXPECT_EQ(Panel().QrButton(), nullptr);
    EXPECT_EQ(rig_.resources->GetData(MakeResourceKey("QRCode_Image.imge")), nullptr);
}

// The platform's allowed-host file (www.example.com, written with openssl by
// the frame suite's script) under the lobby's folder, and its key in the
// private settings.
class AllowedHosts {
public:
    AllowedHosts() {
        static constexpr char kKeyHex[] = "00112233445566778899aabbccddeeff";
        platform::SetConfigDirOverride(config_.Path());
        // ExePath makes the second folder the lobby's, and the host file is written below it under
        // Share/advert. The same key goes into the settings and to the script, because the file
        // can only be read with the key it was written with.
        config_.Write("wkrn.ini", "[SYSTEM]\r\nExePath=" + root_.Path() + "lobby.exe\r\n");
        config_.Write("kpl.ini", std::string("[WEB]\nDomainKey=") + kKeyHex + "\n");
        std::filesystem::permissions(config_.Path() + "kpl.ini",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::filesystem::create_directories(root_.Path() + "Share/advert");
        const std::string here = __FILE__;
        // The script is found from this source file's own path: a path ending in
        // tests/game/TrvkQrPanelTest.cpp leads to tests/frame/domain_dat.sh.
        const std::string script = here.substr(0, here.rfind("/game/")) + "/frame/domain_dat.sh";
        // A constructor cannot use the ASSERT macros, which return from the function, so a failing
        // script is reported and the test goes on.
        EXPECT_EQ(std::system((script + " " + kKeyHex + " " + root_.Path() + "Share/advert/domain.dat www.example.com")
                                  .c_str()),
                  0);
    }
    // This body runs before the members are destroyed, so the override changes while the folder it
    // names still exists.
    ~AllowedHosts() { platform::SetConfigDirOverride(""); }

private:
    testing_support::TempDir config_, root_;
};

TEST_F(TrvkQrPanelTest, TheSiteButtonOpensOnlyWebAddressesSignedOnlyForAllowedHosts) {
    AllowedHosts hosts;
    testing_support::StubLinkOpener opener;
    // A fixed signature makes the signed address predictable down to the last character.
    app_.SetSignSource([] { return std::string("SIG"); });
    // The opener would open this folder: the panel must not hand it over.
    const std::string temp = platform::ProgramDir() + "temp";
    std::filesystem::create_directories(temp);
    const struct {
        const char* label;
        std::string site;
        const char* opened;  // null: nothing opened
    } cases[] = {
        {"allowed host, signed", "https://www.example.com/p?x=1", "https://www.example.com/p?x=1&uid=1001&sign=SIG"},
        {"other host, unsigned", "https://m.example/p?x=1", "https://m.example/p?x=1"},
        {"http in capitals", "HTTP://m.example/", "HTTP://m.example/"},
        {"temp folder", temp, nullptr},
        {"file", "file:///etc/passwd", nullptr},
        {"script", "javascript:alert(1)", nullptr},
        {"no host", "http:///x", nullptr},
    };
    // The opener's record grows over the whole loop, so the expectation grows with it. A case that
    // must open nothing adds nothing, and any call it caused would show up as an extra line.
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Build(Notice(1, "A", 1, c.site));
        Panel().SendEvent(EngineMessage(Panel().GetId(), QR_EVENT_SITE));
        // Addresses are opened by background jobs. Reading the record before they finish could
        // miss an address, or let a forbidden one go unnoticed.
        ASSERT_TRUE(CGameApp::WaitForOpenUrlJobs(testing_support::StubLinkOpener::kWaitMs));
        if (c.opened != nullptr) expected += opener.Path() + "|" + c.opened + "\n";
        EXPECT_EQ(opener.Record(), expected);
    }
}

}  // namespace
