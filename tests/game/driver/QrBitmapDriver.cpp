// Writes the QR-code panel's BMP of a text to a file, for the check that an
// independent reader decodes it: qr_bitmap_driver TEXT OUT.bmp. A text of
// the form "@N" stands for N bytes of a fixed pattern of printable letters.
#include <cstdio>
#include <fstream>
#include <string>

#include "game/ui/TrvkQrPanel.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qr_bitmap_driver TEXT OUT.bmp\n");
        return 2;
    }
    std::string text = argv[1];
    if (text.size() > 1 && text[0] == '@') {
        const int n = std::stoi(text.substr(1));
        text.clear();
        for (int i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    }
    const std::vector<uint8_t> bmp = MakeQrBitmap(text);
    if (bmp.empty()) return 1;
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    std::printf("%s\n", text.c_str());
    return 0;
}
