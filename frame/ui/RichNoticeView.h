#pragma once
// The read-only rich text view of the side panel's chat and notices: the
// engine's box with the frame's markup dialect.
//
//   - "s=" sizes in twips (value * 96 / 1440 px); while bold is on, every
//     tag handled (a "notify" tag excepted) makes the font one pixel larger;
//     every size stays at or below the box's largest font size;
//   - "e=l" and "url=l" make the text up to the next "<>" a link to itself;
//   - "#" and two characters, bare or as a tag, is a face: the looping image
//     "zxf" + the two characters, copied as the code itself;
//   - links open only through the validated opener (local folders inside the
//     program's temp/) or the URL route (http and https), never as commands;
//   - the background's skin images are drawn in three slices, the vertical
//     scroll bar stands 5 px further right, and a lost focus drops the
//     selection.
//
// A text never changes the style the next one starts in.
//
// Thread rule: main thread, inside the engine lock.
#include <functional>
#include <string>
#include <string_view>

#include "engine/controls/RichTextBox.h"

class CanvasObject;

// Draws the image over x, y, w, h: stretched when it is at least w wide, else
// its left half, a 2-pixel column from its middle stretched across the rest,
// and its right half, all at height h.
void DrawThreeSlices(CanvasObject& canvas, const ImageRef& image, int x, int y, int w, int h);

class CRichNoticeView : public RichTextBox {
public:
    // Where web links go. openUrl gets the address and whether to sign it;
    // signing is asked only when isSignAllowed says so for the address. An
    // unset openUrl hands the address to the validated opener, unsigned.
    struct LinkRoutes {
        std::function<bool(const std::string& url, bool sign)> openUrl;
        std::function<bool(std::string_view url)> isSignAllowed;
    };

    CRichNoticeView();
    ~CRichNoticeView() override;

    void LayoutView(int width, int height) override;
    void DrawBackgroundPicture(const ImageRef* image, int x, int y, int w, int h) override;
    bool ApplyTag(std::string_view tag) override;
    bool ParseObjectTag(std::string_view tag) override;
    void ParseMarkup(std::string_view text) override;
    bool OpenLink(std::string_view target) override;
    void OnFocusLost() override;

    // Black, 12 px, normal weight, upright, not underlined, "宋体".
    void ResetFont();
    void SetLinkRoutes(LinkRoutes routes) { routes_ = std::move(routes); }

    // Appends with the largest font size and the link flag given, then puts
    // back the ones in force before.
    void AppendWithLimits(std::string_view text, int maxFontSize, bool areLinksOn);

    // Every run's text, objects as their plain text (what a copy of the whole
    // view yields).
    std::string GetPlainText();
    // One run as a line of text (GBK), for dumps and goldens: its text (an
    // object's plain text in brackets, "\\n" for a line feed), height, weight,
    // colour and style bits in hex, and " -> " and the target on a link's
    // first run.
    std::string DescribeRun(const RichTextRun& run);

    static constexpr int kVerticalBarShift = 5;

private:
    struct Scan;
    // The text after the tag being handled up to the next "<>" as a link to
    // itself, when the tag was closed by ">" and such a "<>" follows.
    void AppendSelfLink();
    // Turns the scan's output into runs, elements and link entries.
    void BuildRuns();

    static constexpr int kMaxLayoutDepth = 2;
    int layoutDepth_ = 0;  // LayoutView calls under way (a bar change lays out again)
    LinkRoutes routes_;
    Scan* scan_ = nullptr;  // the running ParseMarkup's state, on its stack
};
