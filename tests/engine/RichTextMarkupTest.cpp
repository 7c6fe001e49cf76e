/*
 * Feeds markup strings to the parser and checks the runs, objects, links and face names that come
 * out. Most tests build a MarkupBox, call Parse and read the output either through Shown, which
 * folds it into one string, or run by run for colour, flags and indexes. Parse refills a single
 * output per box, so a result has to be checked before the same box parses again. Expected run
 * indexes count a Chinese character as one double-byte run, so the literals must compile to two
 * bytes per character.
 */
#include "engine/controls/RichTextMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The colour a RichTextStyle has before anything sets it. No tag in the tables below produces it,
// so a result of 0x010101 means the colour was left alone or restored.
constexpr uint32_t kStartColour = 0x010101;
// Colours keep red in the low byte and blue in the high one, so this is red and 0xff0000 is blue.
constexpr uint32_t kRed = 0x0000ff;
constexpr uint32_t kLinkBlue = 0xff0000;

// A box's markup state: the three faces a box registers, links on or off.
struct MarkupBox {
    RichMarkupSettings settings;
    RichTextStyle style;
    // Faces stay registered from one Parse to the next on the same box, because Parse clears the
    // output and not this table.
    RichFaceTable faces;
    RichMarkupOutput out;

    // The faces land in entries 0, 1 and 2 in this order, and the style starts on entry 0. The
    // face table test counts on that: the first new name there gets entry 3.
    explicit MarkupBox(bool areLinksActive = false) {
        settings.areLinksActive = areLinksActive;
        for (const char* face : {"宋体", "黑体", "幼圆"}) EXPECT_TRUE(faces.AddFontFace(face));
        style.face.Set("宋体");
    }

    // Returns a reference to out itself. A second call overwrites what an earlier reference shows,
    // so compare first and parse again afterwards, or use another box.
    RichMarkupOutput& Parse(std::string_view text) {
        out.Clear();
        ParseRichTextMarkup(text, settings, style, faces, out);
        return out;
    }
};

// The characters shown, objects as [kind:image].
std::string Shown(const RichMarkupOutput& out) {
    std::string shown;
    for (const RichMarkupRun& run : out.runs) {
        if ((run.flags & RUN_OBJECT) != 0) {
            // For an object run, run.object is an index into out.objects, where the image name and
            // kind are kept.
            const RichMarkupObject& object = out.objects.at(static_cast<size_t>(run.object));
            const char* kind = object.kind == RichObjectKind::Picture ? "z"
                               : object.kind == RichObjectKind::Badge ? "m"
                                                                      : "btn";
            shown += "[" + std::string(kind) + ":" + object.image + "]";
        } else {
            // A newline run contributes "\n" here, which is why the expected strings hold line
            // feeds but no carriage returns.
            shown += run.Text();
        }
    }
    return shown;
}

TEST(RichTextMarkup, ShowsEscapesUnknownTagsAndBrokenMarkupAsText) {
    struct Case {
        const char* label;
        const char* markup;
        std::string shown;
    };
    // An unhandled tag is not copied through whole: its "<" becomes text and parsing goes on right
    // behind it. So "<x ##>" shows "<x #>", as the doubled hash is still an escape. In "#,z=ab"
    // the four bytes after the hash act as an object tag for image "a", and "b" remains as text.
    const Case cases[] = {
        {"hash escapes", "a##b#<c#>d#/e", "a#b<c>d/e"},
        {"hash before two digits", "#12x", "#12x"},
        {"colour code shows nothing", "#rX", "X"},
        {"letter of no colour", "#qX", "#qX"},
        {"hash at the end", "ab#", "ab#"},
        {"hash with fewer than five bytes left", "#,z=", "#,z="},
        {"hash and five bytes of an object tag", "#,z=ab", "[z:a]b"},
        {"lone <", "a<b", "a<b"},
        {"restore shows nothing", "a<>b", "ab"},
        {"plain word keeps its brackets", "<plain>", "<plain>"},
        {"notify shows nothing", "x<notify>y", "xy"},
        {"url_text without a comma", "<url_text=x>", "<url_text=x>"},
        {"empty z", "<z=>", "<z=>"},
        {"missing image vanishes as an object", "a<z=nothing>b", "a[z:nothing]b"},
        {"carriage returns make no run", "a\r\nb\r", "a\nb"},
        {"up to a zero byte", std::string_view("ab\0<c=1>cd", 10).data(), "ab"},
        {"the rest of an unhandled tag is parsed", "<x ##>", "<x #>"},
        {"url_btn without links is text", "<url_btn=http://a,b>", "<url_btn=http://a,b>"},
        {"url_load without its flag is text", "<url_load=a,b>", "<url_load=a,b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new box per case keeps faces and output of one case out of the next.
        MarkupBox box;
        EXPECT_EQ(Shown(box.Parse(c.markup)), c.shown);
    }
}

TEST(RichTextMarkup, TagsSetColourSizeFaceAndStyleForOneCallOnly) {
    struct Case {
        const char* label;
        const char* markup;  // the style is read at the "x"
        uint32_t colour;
        int fontHeight;
        uint32_t styleBits;
        const char* face;
    };
    // "c=" is a decimal number with red lowest, so 255 is 0x0000ff. "color=" is hex with red
    // first, so 123456 has red 12, green 34 and blue 56 and is stored as 0x563412. In F0G0zz the
    // letters G and z count as 0, leaving red F0 alone: 0x0000f0. Sizes are held between 1 and
    // 1000, with 14 as the height when no tag sets one.
    const Case cases[] = {
        {"c= is red in the low byte", "<c=255>x", kRed, 14, 0, "宋体"},
        {"c= reads up to the first non-digit", "<c=255,e=b,s=240>x", kRed, 14, RUN_BOLD, "宋体"},
        {"key order does not matter", "<e=b,c=255>x", kRed, 14, RUN_BOLD, "宋体"},
        {"a long c= saturates at a colour", "<c=99999999999999999999999>x", 0xffffff, 14, 0, "宋体"},
        {"bad c= reads 0", "<c=q>x", 0, 14, 0, "宋体"},
        {"color= is RRGGBB", "<color=00FF00>x", 0x00ff00, 14, 0, "宋体"},
        {"color= byte order", "<color=123456>x", 0x563412, 14, 0, "宋体"},
        {"color= non-hex counts 0", "<color=F0G0zz>x", 0x0000f0, 14, 0, "宋体"},
        {"color= short value", "<color=ff>x", 0x0000ff, 14, 0, "宋体"},
        {"size= capped", "<size=5000>x", kStartColour, 1000, 0, "宋体"},
        {"size= saturates then caps", "<size=184467440737095516170>x", kStartColour, 1000, 0, "宋体"},
        {"size= in range", "<size=20>x", kStartColour, 20, 0, "宋体"},
        {"size= of 0 gives 1 px, lines of no height cannot be trimmed apart", "<size=0>x", kStartColour, 1, 0, "宋体"},
        {"face= ends at ;", "<face=黑体;c=255>x", kRed, 14, 0, "黑体"},
        {"e= bits add up", "<e=u><e=i>x", kStartColour, 14, RUN_UNDERLINE | RUN_ITALIC, "宋体"},
        {"# colour codes in a tag", "<#Y>x", 0x00ffff, 14, 0, "宋体"},
        {"# colour escapes", "#Bx", 0xff0000, 14, 0, "宋体"},
        {"#g", "#gx", 0x00ff00, 14, 0, "宋体"},
        {"#k", "<c=5>#kx", 0, 14, 0, "宋体"},
        {"#W", "#Wx", 0xffffff, 14, 0, "宋体"},
        {"<> restores", "<c=255,e=b,size=30,face=黑体><>x", kStartColour, 14, 0, "宋体"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarkupBox box;
        // A copy, since the comparison at the end must detect a change made to box.style during
        // the parse.
        const RichTextStyle before = box.style;
        const RichMarkupOutput& out = box.Parse(c.markup);
        // Stops the case unless exactly the "x" is shown, which also guarantees that runs.back()
        // has a run to return.
        ASSERT_EQ(Shown(out), "x");
        const RichMarkupRun& x = out.runs.back();
        EXPECT_EQ(x.colour, c.colour);
        EXPECT_EQ(x.fontHeight, c.fontHeight);
        // Compares the whole flag word, so a style bit left over after "<>" fails as well as a
        // missing one.
        EXPECT_EQ(x.flags, RUN_SINGLE_BYTE | c.styleBits);
        // The run stores an entry index; comparing the name behind it keeps the case independent
        // of the table's order.
        EXPECT_EQ(box.faces.Entry(x.face).View(), c.face);
        EXPECT_EQ(box.style, before) << "markup changed the style of the next call";
    }
}

TEST(RichTextMarkup, NextCallStartsFromTheCallsStyleAndTagsNeverSpanCalls) {
    MarkupBox box;
    box.style.colour = 0x123456;  // what SetTextColor gave
    RichMarkupOutput& first = box.Parse("<c=255>a<>b<c=7>c");
    // Run 0 is "a" in the tag's colour, run 1 is "b" after the restore and run 2 is "c". The
    // restore goes back to the colour the call was given, 0x123456, and not to the default one.
    EXPECT_EQ(first.runs[0].colour, kRed);
    EXPECT_EQ(first.runs[1].colour, 0x123456u);
    EXPECT_EQ(first.runs[2].colour, 7u);
    EXPECT_EQ(box.style.colour, 0x123456u);

    // An unclosed tag is shown as text at once and nothing is held back for later. The following
    // call therefore sees "55>d" as plain characters, in the unchanged colour.
    EXPECT_EQ(Shown(box.Parse("<c=2")), "<c=2");
    RichMarkupOutput& second = box.Parse("55>d");
    EXPECT_EQ(Shown(second), "55>d");
    EXPECT_EQ(second.runs.back().colour, 0x123456u);
}

TEST(RichTextMarkup, CharactersPairBytesAboveHexEightyAndDropALeadByteAtTheEnd) {
    MarkupBox box;
    box.style.styleBits = RUN_BOLD;  // a default style bit reaches every run
    // Six bytes give four runs: "a", 0x80, the pair d6 d0, and the newline. The final b0 would
    // need a second byte, so it makes no run.
    const RichMarkupOutput& out = box.Parse("a\x80\xd6\xd0\n\xb0");
    ASSERT_EQ(out.runs.size(), 4u);
    EXPECT_EQ(out.runs[0].flags, RUN_SINGLE_BYTE | RUN_BOLD);
    EXPECT_EQ(out.runs[1].flags, RUN_SINGLE_BYTE | RUN_BOLD) << "0x80 stands alone";
    EXPECT_EQ(out.runs[2].flags, RUN_DOUBLE_BYTE | RUN_BOLD);
    EXPECT_EQ(out.runs[2].Text(), "\xd6\xd0");
    EXPECT_EQ(out.runs[3].flags, RUN_SINGLE_BYTE | RUN_NEWLINE | RUN_BOLD);

    EXPECT_EQ(Shown(box.Parse("#\xd6")), "#") << "an escape's lead byte at the end";
    // The lead byte d6 consumes "<", so no tag begins and "c=1>" is ordinary text. Looking for "<"
    // byte by byte without pairing would find a tag here.
    EXPECT_EQ(Shown(box.Parse("\xd6<c=1>")), "\xd6<c=1>") << "a lead byte takes even '<' as its trail";
}

TEST(RichTextMarkup, LiteralMarkupShowsExactlyItsTextEvenWithLinksOn) {
    using namespace std::string_view_literals;
    struct Case {
        const char* label;
        // A view carries its own length, so the sv literal in the last case can hold bytes behind
        // a zero byte.
        std::string_view text;
        std::string markup;
        std::string shown;  // what the markup parses to
    };
    // A hash goes before "#", "<" and ">", while "/" needs none because the hash before it is
    // doubled already. After the lead byte 81, "<" is a trail byte and must stay bare: an added
    // hash would become the trail itself and leave "<" free to open a tag. Carriage returns are
    // dropped before pairing, so b0 and a1 join into one character.
    const Case cases[] = {
        {"plain text", "abc", "abc", "abc"},
        {"empty", "", "", ""},
        {"markup bytes", "a#b<c>d", "a##b#<c#>d", "a#b<c>d"},
        {"a tag and a restore", "<c=255>x<>", "#<c=255#>x#<#>", "<c=255>x<>"},
        {"a link", "<url=http://a>b", "#<url=http://a#>b", "<url=http://a>b"},
        {"a colour code and a slash escape", "#r#/", "##r##/", "#r#/"},
        {"carriage returns dropped", "a\r\nb\r", "a\nb", "a\nb"},
        {"a carriage return inside a character", "\xb0\r\xa1", "\xb0\xa1", "\xb0\xa1"},
        {"a trail byte is never escaped", "\x81<b>", "\x81<b#>", "\x81<b>"},
        {"0x80 stands alone", "\x80#", "\x80##", "\x80#"},
        {"a lead byte at the end goes", "ab\x81", "ab", "ab"},
        {"up to a zero byte", "a\0<b>"sv, "a", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string markup = LiteralRichMarkup(c.text);
        EXPECT_EQ(markup, c.markup);
        // Links are on, so a link tag that slipped through unescaped would add an entry to
        // out.links and fail the check below.
        MarkupBox box(true);
        const RichMarkupOutput& out = box.Parse(markup);
        EXPECT_EQ(Shown(out), c.shown);
        EXPECT_TRUE(out.links.empty());
    }
}

TEST(RichTextMarkup, HyperlinksWithLinksOnAndTheirTextWithLinksOff) {
    const char* markup = "x<url_text=https://example.org/a?b=1,例子,hover>y<url=abc>";
    {
        MarkupBox box(true);
        const RichMarkupOutput& out = box.Parse(markup);
        // Fixes the indexes used below: run 0 is "x", 1 and 2 are the two Chinese characters, 3 is
        // "y", and 4 to 6 are "abc".
        ASSERT_EQ(Shown(out), "x例子yabc");
        ASSERT_EQ(out.links.size(), 2u);
        EXPECT_EQ(out.links[0].target, "https://example.org/a?b=1");
        EXPECT_EQ(out.links[0].hoverImage, "hover");
        // "url=" has a single value that serves as both target and shown text, so its hover image
        // is empty.
        EXPECT_EQ(out.links[1].target, "abc");
        EXPECT_EQ(out.links[1].hoverImage, "");

        const uint32_t link = RUN_DOUBLE_BYTE | RUN_LINK | RUN_UNDERLINE;
        EXPECT_EQ(out.runs[1].flags, link | RUN_LINK_FIRST);
        // run.link is an index into out.links, counted in the order the links appear.
        EXPECT_EQ(out.runs[1].link, 0);
        EXPECT_EQ(out.runs[2].flags, link | RUN_LINK_LAST);
        EXPECT_EQ(out.runs[1].colour, kLinkBlue);
        EXPECT_EQ(out.runs[3].flags, RUN_SINGLE_BYTE) << "the style comes back after the link";
        EXPECT_EQ(out.runs[3].colour, kStartColour);
        EXPECT_EQ(out.runs[4].link, 1);
        // The mask leaves just the two end markers, so this run must open the link without closing
        // it. The "c" in run 6 must do the reverse.
        EXPECT_EQ(out.runs[4].flags & (RUN_LINK_FIRST | RUN_LINK_LAST), RUN_LINK_FIRST);
        EXPECT_EQ(out.runs[6].flags & (RUN_LINK_FIRST | RUN_LINK_LAST), RUN_LINK_LAST);
    }
    {
        MarkupBox box(false);
        // The red prefix makes the colour check below meaningful: with links off, the link text
        // must keep the surrounding red and not turn blue or underlined.
        const RichMarkupOutput& out = box.Parse(std::string("<c=255>") + markup);
        EXPECT_EQ(Shown(out), "x例子yabc");
        EXPECT_TRUE(out.links.empty());
        for (const RichMarkupRun& run : out.runs) {
            EXPECT_EQ(run.colour, kRed);
            EXPECT_EQ(run.flags & (RUN_LINK | RUN_LINK_FIRST | RUN_LINK_LAST | RUN_UNDERLINE), 0u);
        }
    }
    {
        MarkupBox box(true);
        const RichMarkupOutput& out = box.Parse("<url_text=t,,h>a<url_text=u,v>");
        EXPECT_EQ(Shown(out), "av") << "a link showing nothing is handled and adds no element";
        ASSERT_EQ(out.links.size(), 1u);
        EXPECT_EQ(out.links[0].target, "u");
        // Run 0 is the "a" between the tags and run 1 is "v". A link of one character carries the
        // first and the last marker on the same run.
        EXPECT_EQ(out.runs[1].flags & (RUN_LINK_FIRST | RUN_LINK_LAST), RUN_LINK_FIRST | RUN_LINK_LAST);
    }
}

TEST(RichTextMarkup, ObjectTagsTakeNameFrameAndSizeFromTheirParts) {
    struct Case {
        const char* label;
        const char* markup;
        RichObjectKind kind;
        const char* image;
        int frame, width, height;
        const char* target;
        uint32_t flags;
    };
    const uint32_t button = RUN_OBJECT | RUN_SPELLED_LINK_FIRST;
    // A picture's parts are name, frame, width and height, and the size counts only when all four
    // are there: "a,2,40" keeps frame 2 but has size 0 by 0. A badge skips the second part, so "5"
    // is ignored and 10 by 12 is used. A link button puts its target before the image. Large
    // values stop at 0x7fffffff for the frame and 0xffff for width and height, so 70000 becomes
    // 65535.
    const Case cases[] = {
        {"picture", "<z=vm系统通知>", RichObjectKind::Picture, "vm系统通知", 0, 0, 0, "", RUN_OBJECT},
        {"picture frame", "<z=a,3>", RichObjectKind::Picture, "a", 3, 0, 0, "", RUN_OBJECT},
        {"picture sized", "<z=a,2,40,50>", RichObjectKind::Picture, "a", 2, 40, 50, "", RUN_OBJECT},
        {"three parts give no size", "<z=a,2,40>", RichObjectKind::Picture, "a", 2, 0, 0, "", RUN_OBJECT},
        {"huge numbers saturate", "<z=a,99999999999999,99999999999,70000>", RichObjectKind::Picture, "a", 0x7fffffff,
         0xffff, 0xffff, "", RUN_OBJECT},
        {"value ends at ;", "<z=a,1;b>", RichObjectKind::Picture, "a", 1, 0, 0, "", RUN_OBJECT},
        {"z= wins over an earlier m=", "<m=b z=a>", RichObjectKind::Picture, "a", 0, 0, 0, "", RUN_OBJECT},
        {"badge ignores part 1", "<m=vm会员,5,10,12>", RichObjectKind::Badge, "vm会员", 0, 10, 12, "", RUN_OBJECT},
        {"link button", "<url_btn=http://h/,btn>", RichObjectKind::LinkButton, "btn", 0, 0, 0, "http://h/", button},
        {"link button sized", "<url_btn=t,btn,8,9>", RichObjectKind::LinkButton, "btn", 0, 8, 9, "t", button},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MarkupBox box(true);
        const RichMarkupOutput& out = box.Parse(c.markup);
        ASSERT_EQ(out.runs.size(), 1u);
        ASSERT_EQ(out.objects.size(), 1u);
        EXPECT_EQ(out.runs[0].flags, c.flags);
        EXPECT_EQ(out.runs[0].object, 0);
        const RichMarkupObject& object = out.objects[0];
        EXPECT_EQ(object.kind, c.kind);
        EXPECT_EQ(object.image, c.image);
        EXPECT_EQ(object.frame, c.frame);
        EXPECT_EQ(object.width, c.width);
        EXPECT_EQ(object.height, c.height);
        EXPECT_EQ(object.target, c.target);
    }
    MarkupBox box(true);
    EXPECT_EQ(Shown(box.Parse("<url_btn=only>")), "<url_btn=only>") << "a button needs two parts";
    // Which key wins depends on the order the parser looks for them, not on their place in the
    // tag: "z=" also beats an "m=" written before it in the table above.
    EXPECT_EQ(Shown(box.Parse("<z=a,b;url_btn=x>")), "[z:a]") << "only the first key found is handled";
}

TEST(RichTextMarkup, ListsSplitAtEveryCommaButATrailingEmptyPart) {
    struct Case {
        const char* value;
        int count;
        std::vector<std::string> parts;
    };
    // One empty part at the end is dropped and no more, so "a,b,," has three parts and "," has
    // one. The count goes on past the parts compared here: six numbers give 6, though four are
    // listed.
    const Case cases[] = {
        {"", 0, {}},
        {"a", 1, {"a"}},
        {"a,", 1, {"a"}},
        {",", 1, {""}},
        {"a,,b", 3, {"a", "", "b"}},
        {"a,b,,", 3, {"a", "b", ""}},
        {"1,2,3,4,5,6", 6, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const RichMarkupList list = SplitRichMarkupList(c.value);
        EXPECT_EQ(list.count, c.count);
        for (size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(list.Part(static_cast<int>(i)), c.parts[i]);
        // An index beyond the list gives an empty string, so a caller may ask for an optional part
        // without checking the count.
        EXPECT_EQ(list.Part(7), "");
    }
}

TEST(RichTextMarkup, TheSystemsOwnLinesParse) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    const Case cases[] = {
        {" <z=vm系统通知> <c=255>张三\r\n", " [z:vm系统通知] 张三\n"},
        {"<c=255>李四<c=0> 请求看牌!", "李四 请求看牌!"},
        {" 欢迎来到 <s=180,c=16711680,e=b>王五\r\n<> 您的位置：大厅\r\n", " 欢迎来到 王五\n 您的位置：大厅\n"},
        {" <z=vm系统通知><c=255> 游戏截图已保存到<url_text=/opt/trvk/temp/,临时目录><c=255>\r\n",
         " [z:vm系统通知] 游戏截图已保存到临时目录\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        MarkupBox box(true);
        EXPECT_EQ(Shown(box.Parse(c.markup)), c.shown);
    }
    MarkupBox box(true);
    const RichMarkupOutput& welcome = box.Parse(" 欢迎来到 <s=180,c=16711680,e=b>王五\r\n<> 您的位置");
    // A space, four characters and another space come first, so run 6 is the first character of
    // the name. 16711680 is 0xff0000, and the "s=180" ahead of it does not keep "c=" and "e=" from
    // applying.
    EXPECT_EQ(welcome.runs[6].colour, 0xff0000u);
    EXPECT_EQ(welcome.runs[6].flags, RUN_DOUBLE_BYTE | RUN_BOLD);
    EXPECT_EQ(welcome.runs.back().colour, kStartColour);
    // Reuses the box, so welcome now refers to this new output and must not be read as the old one
    // from here on.
    const RichMarkupOutput& shot = box.Parse("已保存到<url_text=/opt/trvk/temp/,临时目录><c=255>");
    ASSERT_EQ(shot.links.size(), 1u);
    EXPECT_EQ(shot.links[0].target, "/opt/trvk/temp/");
    // Four characters precede the link, which makes run 4 the first one inside it.
    EXPECT_EQ(shot.runs[4].colour, kLinkBlue);
}

TEST(RichTextMarkup, FaceTableHoldsTwentyNamesCutAtCharacterBoundaries) {
    MarkupBox box;
    std::string markup;
    // Three faces are registered already, so f0 takes entry 3 and f16 takes entry 19, the last of
    // twenty. From f17 on there is no room. Run i is the "x" behind face i.
    for (int i = 0; i < 25; ++i) markup += "<face=f" + std::to_string(i) + ">x";
    const RichMarkupOutput& out = box.Parse(markup);
    EXPECT_EQ(box.faces.Count(), RichFaceTable::kCapacity);
    EXPECT_EQ(box.faces.Entry(19).View(), "f16");
    EXPECT_EQ(out.runs[16].face, 19);
    EXPECT_EQ(out.runs[17].face, 0) << "a face that no longer fits takes entry 0";
    EXPECT_EQ(out.runs[24].face, 0);
    EXPECT_EQ(out.runs[0].face, 3) << "names found again keep their entry";
    EXPECT_FALSE(box.faces.AddFontFace("more"));
    // Drops entry 2 and keeps the two before it. Adding the dropped name again then puts it in the
    // first free place, which is 2 once more.
    box.faces.KeepFirst(2);
    EXPECT_EQ(box.faces.Count(), 2);
    EXPECT_EQ(box.faces.Find("幼圆"), -1);
    EXPECT_EQ(box.faces.FindOrAdd("幼圆"), 2) << "a face forgotten by Clear comes back when used";

    struct Cut {
        const char* label;
        std::string name;
        std::string kept;
    };
    const std::string ascii40(40, 'a');
    std::string wide16;
    for (int i = 0; i < 16; ++i) wide16 += "体";
    // At most 31 bytes are kept. Sixteen pairs take 32 bytes, and cutting at 31 would split the
    // last one, so 30 remain. With an "a" in front, fifteen pairs end exactly at byte 31 and all
    // of them fit.
    const Cut cuts[] = {
        {"ascii cut at 31", ascii40, std::string(31, 'a')},
        {"a pair across byte 31 is dropped", wide16, wide16.substr(0, 30)},
        {"odd offset keeps the pair ending at 31", "a" + wide16, "a" + wide16.substr(0, 30)},
        {"a lone lead byte at the end", "ab\xb0", "ab"},
        {"short names stay", "黑体", "黑体"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CutFaceName(c.name), c.kept);
        // The constructor must cut just as CutFaceName does, or a long name looked up later would
        // not match its stored form.
        EXPECT_EQ(RichFaceName(c.name).View(), c.kept);
    }
}

TEST(RichTextMarkup, DecimalValuesSaturate) {
    EXPECT_EQ(ReadRichMarkupDecimal("255,s=240", 0xffffff), 255u);
    EXPECT_EQ(ReadRichMarkupDecimal("x1", 100), 0u);
    EXPECT_EQ(ReadRichMarkupDecimal("-5", 100), 0u);
    // 400 digits overflow any built-in integer, so the reader has to stop at the limit while
    // adding digits instead of clamping a wrapped total.
    EXPECT_EQ(ReadRichMarkupDecimal(std::string(400, '9'), 0xffffffffu), 0xffffffffu);
    EXPECT_EQ(ReadRichMarkupDecimal("1001", 1000), 1000u);
}

// A dialect that handles "url_load=" and records what it was given.
class UrlLoadMarkup final : public RichTextMarkup {
public:
    // Holds copies of the string_view arguments, so the checks after ParseMarkup do not depend on
    // how long those views stay valid.
    struct Call {
        std::string text, target;
        int flag;
        // Holds nullopt when the tag has no fourth part.
        std::optional<std::string> extra;
    };
    std::vector<Call> calls;
    // What OnUrlLoad returns. 1 tells the parser the tag is done; 0 lets it go on looking for
    // other keys.
    int result = 1;

protected:
    // The arguments come in another order than in the tag, which names the target first:
    // "url_load=t,s" arrives with text "s" and target "t".
    int OnUrlLoad(std::string_view text, std::string_view target, int flag,
                  std::optional<std::string_view> extra) override {
        calls.push_back({std::string(text), std::string(target), flag,
                         extra ? std::optional<std::string>(std::string(*extra)) : std::nullopt});
        // Leaves a mark in the output at the place of the call. It stays there even if the method
        // then returns 0.
        AppendCharacters("!");
        return result;
    }
};

TEST(RichTextMarkup, UrlLoadGoesToTheDialectOnlyWithItsFlag) {
    MarkupBox box;
    box.settings.isUrlLoadHandled = true;
    UrlLoadMarkup markup;
    markup.ParseMarkup("<url_load=t,s,TRUE,e><url_load=t2,s2,FALSE><url_load=t3,s3,12><url_load=t4,s4><url_load=one>",
                       box.settings, box.style, box.faces, box.out);
    // The fifth tag has a single part, so it never reaches the dialect and is shown as text. For
    // the others TRUE reads as 1, FALSE as 0, a number as itself and a missing flag as 0.
    ASSERT_EQ(markup.calls.size(), 4u);
    EXPECT_EQ(markup.calls[0].text, "s");
    EXPECT_EQ(markup.calls[0].target, "t");
    EXPECT_EQ(markup.calls[0].flag, 1);
    EXPECT_EQ(markup.calls[0].extra, "e");
    EXPECT_EQ(markup.calls[1].flag, 0);
    EXPECT_EQ(markup.calls[1].extra, std::nullopt);
    EXPECT_EQ(markup.calls[2].flag, 12);
    EXPECT_EQ(markup.calls[3].flag, 0);
    EXPECT_EQ(Shown(box.out), "!!!!<url_load=one>");

    // In the box OnUrlLoad says 0: the tag goes on to the object keys, and
    // the style keys before it still applied.
    box.out.Clear();
    markup.result = 0;
    markup.calls.clear();
    // In the first tag "c=255" applies, the dialect adds "!" and declines, and with no object key
    // left the tag is shown as text, already in red. In the second, the value ends at ";", so
    // after the "!" the "z=p" behind it still becomes a picture.
    markup.ParseMarkup("<c=255,url_load=a,b>x<url_load=a,b;z=p>", box.settings, box.style, box.faces, box.out);
    EXPECT_EQ(Shown(box.out), "!<c=255,url_load=a,b>x![z:p]");
    // Run 0 is the "!" from the dialect, so run 1 is the "<" of the tag shown as text.
    EXPECT_EQ(box.out.runs[1].colour, kRed);

    // These calls bypass MarkupBox::Parse, which would clear the output, so it is done by hand
    // before the next comparison.
    box.out.Clear();
    // The flag is still set, but the plain parser has no handler of its own for this key, so the
    // tag ends up as text without a "!".
    ParseRichTextMarkup("<url_load=a,b>", box.settings, box.style, box.faces, box.out);
    EXPECT_EQ(Shown(box.out), "<url_load=a,b>");
}

}  // namespace
