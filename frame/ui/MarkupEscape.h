#pragma once
// The one escape for text that did not come from this program (other users'
// names, titles and chat texts, broadcast senders and messages) before it
// enters rich-text markup: "#" becomes "##", "<" "#<" and ">" "#>", so that
// nothing a user types becomes a tag, a colour step or a link. The known face
// codes (FaceCodeTable) are kept as they are, so they still show as faces.
//
// The three markup bytes lie below 0x40 and are never the trail byte of a
// GBK character, so the escape works byte by byte on GBK text.
//
// Thread rule: any thread.
#include <string>
#include <string_view>

std::string EscapeMarkup(std::string_view text);
// Appends the escaped text to `out`.
void AppendEscapedMarkup(std::string& out, std::string_view text);
