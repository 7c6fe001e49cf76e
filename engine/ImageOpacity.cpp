/*
 * Scans the alpha bytes of a source rectangle for its largest fully opaque part and for any zero
 * alpha, and remembers the answers per descriptor. Find does the validation that MeasureOpacity
 * relies on, then looks for a stored entry and measures only on a miss. count_ must equal the
 * total number of entries over all descriptors, so each path that drops entries adjusts it.
 */
#include "engine/ImageOpacity.h"

#include <vector>

namespace {

// Image ids from 2 up are texture-cache serials (see AddTexture).
constexpr uint32_t kFirstCacheSerial = 2;

}  // namespace

OpacityFacts MeasureOpacity(const ImageDescriptor& image, const Rect& source) {
    OpacityFacts facts;
    const int32_t width = source.right - source.left;
    if (width <= 0 || source.IsEmpty()) return facts;
    const bool wantsOpaque = (image.flags & IMG_ALPHA) != 0;
    facts.isAlphaNonZero = true;
    // Per column, how many rows up to this one are opaque; the largest
    // rectangle under that histogram, for every row, is the largest opaque
    // rectangle ending on that row.
    std::vector<int32_t> heights(size_t(width) + 1, 0);
    struct Bar {
        int32_t start, height;
    };
    std::vector<Bar> bars;
    int64_t bestArea = 0;
    for (int32_t y = source.top; y < source.bottom; ++y) {
        const uint8_t* row = image.pixels.get() + (int64_t(y) * image.width + source.left) * 4;
        for (int32_t i = 0; i < width; ++i) {
            const uint8_t alpha = row[i * 4 + 3];
            facts.isAlphaNonZero = facts.isAlphaNonZero && alpha != 0;
            heights[size_t(i)] = alpha == 255 ? heights[size_t(i)] + 1 : 0;
        }
        // Without IMG_ALPHA no rectangle is sought: `opaque` stays empty even if every alpha byte
        // is 255.
        if (!wantsOpaque) continue;
        bars.clear();
        for (int32_t i = 0; i <= width; ++i) {  // heights[width] stays 0 and empties the stack
            int32_t start = i;
            // The stack keeps bars of rising height; a lower or equal column closes the taller
            // ones, and its own bar starts where they did. Heights 2, 3, 1: column 2 closes the 3
            // (area 3 x 1) and then the 2 (area 2 x 2 = 4, the best), and the 1 reaches back to
            // column 0, for an area of 3.
            while (!bars.empty() && bars.back().height >= heights[size_t(i)]) {
                const Bar bar = bars.back();
                bars.pop_back();
                const int64_t area = int64_t(bar.height) * (i - bar.start);
                // Zero-height bars have area 0 and never win, so `opaque` stays empty when no
                // pixel has alpha 255.
                if (area > bestArea) {
                    bestArea = area;
                    facts.opaque = Rect{source.left + bar.start, y + 1 - bar.height, source.left + i, y + 1};
                }
                start = bar.start;
            }
            bars.push_back(Bar{start, heights[size_t(i)]});
        }
    }
    return facts;
}

std::optional<OpacityFacts> OpacityCache::Find(const ImageDescriptor& image, const Rect& source) {
    if (image.id < kFirstCacheSerial || !image.pixels || IsPalettedImage(image.flags)) return std::nullopt;
    // The byte just past the rectangle's last pixel, in 64 bits so that the bounds check cannot
    // overflow.
    const int64_t end = (int64_t(source.bottom - 1) * image.width + source.right) * 4;
    if (source.IsEmpty() || source.left < 0 || source.top < 0 || source.right > image.width ||
        end > int64_t(image.byteSize)) {
        return std::nullopt;
    }
    std::vector<Entry>& measured = entries_[&image];
    // Checking the first entry is enough: the list is emptied when the image changes, so its
    // entries all describe the same pixels.
    if (!measured.empty() && (measured.front().id != image.id || measured.front().pixels != image.pixels.get() ||
                              measured.front().byteSize != image.byteSize)) {
        count_ -= measured.size();  // another image in the same descriptor
        measured.clear();
    }
    for (const Entry& entry : measured) {
        if (entry.source == source) return entry.facts;
    }
    if (count_ >= kMaxEntries) {
        // Clearing the map destroys the list `measured` refers to, so the lookup starts over; with
        // count_ at 0 it cannot come back here.
        entries_.clear();
        count_ = 0;
        return Find(image, source);
    }
    ++count_;
    measured.push_back(Entry{source, image.id, image.pixels.get(), image.byteSize, MeasureOpacity(image, source)});
    return measured.back().facts;
}

void OpacityCache::Forget(const ImageDescriptor* image) {
    // The pointer serves only as a key and is not followed; an unknown one is ignored.
    auto it = entries_.find(image);
    if (it == entries_.end()) return;
    count_ -= it->second.size();
    entries_.erase(it);
}
