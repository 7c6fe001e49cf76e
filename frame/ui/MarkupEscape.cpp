/*
 * Copies text byte by byte, putting a # before each markup byte unless a known face code starts
 * there.
 */
#include "frame/ui/MarkupEscape.h"

#include "frame/ui/FaceCodeTable.h"

void AppendEscapedMarkup(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // The face code goes first and whole, or its leading # would be doubled.
        if (c == '#' && FaceCodeTable::StartsWithCode(text.substr(i))) {
            out.append(text.substr(i, FaceCodeTable::kCodeBytes));
            i += FaceCodeTable::kCodeBytes;
            continue;
        }
        if (c == '#' || c == '<' || c == '>') out.push_back('#');
        out.push_back(c);
        ++i;
    }
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    AppendEscapedMarkup(out, text);
    return out;
}
