#pragma once
// The blitter's inner machinery, shared by the scalar reference and the
// vector loops: how a source pixel is fetched, what each loop does to one
// target pixel, and the walks over the target. Only the blitter includes it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Blitter.h"

namespace blit {

inline uint8_t Blend(uint32_t s, uint32_t d, uint32_t a) { return uint8_t((s * a + d * (255 - a)) >> 8); }

inline uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The matte colour split into bytes, with its threshold.
struct Matte {
    uint32_t b = 0, g = 0, r = 0, threshold = 0;
};

// Fetchers: fetch(x, y, pixel) gives the source pixel as 0xAARRGGBB, or
// false for a pixel that is never drawn (a paletted image's key index).
struct TrueColourFetch {
    const uint8_t* base;
    int64_t stride;  // pixels
    bool operator()(int64_t x, int64_t y, uint32_t& pixel) const {
        pixel = Load(base + (y * stride + x) * 4);
        return true;
    }
};

template <bool WithAlpha>
struct PalettedFetch {
    const uint8_t* base;
    int64_t stride;
    const uint32_t* lut;  // 256 opaque colours
    uint32_t key;         // 256 and above: no key
    bool operator()(int64_t x, int64_t y, uint32_t& pixel) const {
        const uint8_t* q = base + (y * stride + x) * (WithAlpha ? 2 : 1);
        if (q[0] == key) return false;
        pixel = lut[q[0]];
        if constexpr (WithAlpha) pixel = (pixel & 0xFFFFFFu) | uint32_t(q[1]) << 24;
        return true;
    }
};

// Per-pixel rules. Full: opacity 1; otherwise the weight is scaled by o8.
// PalettedThreshold: paletted images pass a matte threshold with >=, true
// colour with >.
template <bool Full, bool WithMatte, bool PalettedThreshold>
struct AlphaOp {
    uint32_t o8;
    Matte m;
    void operator()(uint8_t* d, uint32_t s) const {
        uint32_t a = s >> 24;
        if constexpr (WithMatte) {
            if (PalettedThreshold ? a < m.threshold : a <= m.threshold) return;
            uint32_t w = Full ? a : (a * o8) >> 8;
            d[0] = Blend(s & 255, m.b, w);
            d[1] = Blend((s >> 8) & 255, m.g, w);
            d[2] = Blend((s >> 16) & 255, m.r, w);
            d[3] = 255;
        } else {
            if (a == 0) return;
            uint32_t w = Full ? a : (a * o8) >> 8;
            uint32_t t = d[3];
            if (t != 0) {
                d[0] = Blend(s & 255, d[0], w);
                d[1] = Blend((s >> 8) & 255, d[1], w);
                d[2] = Blend((s >> 16) & 255, d[2], w);
                d[3] = uint8_t(std::max(w, t));
            } else {
                Store(d, (s & 0xFFFFFFu) | w << 24);
            }
        }
    }
};

template <bool Full, bool WithMatte, bool PalettedThreshold>
struct OntoOpaqueOp {
    uint32_t o8;
    Matte m;
    void operator()(uint8_t* d, uint32_t s) const {
        uint32_t a = s >> 24;
        if (d[3] != 255) return;
        if constexpr (WithMatte) {
            if (PalettedThreshold ? a < m.threshold : a <= m.threshold) return;
        } else {
            if (a == 0) return;
        }
        uint32_t w = Full ? a : (a * o8) >> 8;
        uint32_t pb = WithMatte ? m.b : d[0];
        uint32_t pg = WithMatte ? m.g : d[1];
        uint32_t pr = WithMatte ? m.r : d[2];
        d[0] = Blend(s & 255, pb, w);
        d[1] = Blend((s >> 8) & 255, pg, w);
        d[2] = Blend((s >> 16) & 255, pr, w);
    }
};

// True colour without per-pixel alpha: alpha 0 marks keyed pixels. Full
// opacity copies the pixel; a partial one blends with o8 (against the matte
// for pixels above its threshold).
template <bool Full, bool WithMatte>
struct OpaqueOp {
    uint32_t o8;
    Matte m;
    void operator()(uint8_t* d, uint32_t s) const {
        uint32_t a = s >> 24;
        if constexpr (Full) {
            if (a != 0) Store(d, s);
        } else if constexpr (WithMatte) {
            if (a <= m.threshold) return;
            d[0] = Blend(s & 255, m.b, o8);
            d[1] = Blend((s >> 8) & 255, m.g, o8);
            d[2] = Blend((s >> 16) & 255, m.r, o8);
            d[3] = 255;
        } else {
            if (a == 0) return;
            d[0] = Blend(s & 255, d[0], o8);
            d[1] = Blend((s >> 8) & 255, d[1], o8);
            d[2] = Blend((s >> 16) & 255, d[2], o8);
            d[3] = 255;
        }
    }
};

// Paletted without alpha (the fetcher has skipped the key index).
template <bool Full, bool WithMatte>
struct IndexedOp {
    uint32_t o8;
    Matte m;
    void operator()(uint8_t* d, uint32_t s) const {
        if constexpr (Full) {
            Store(d, s | 0xFF000000u);
        } else {
            uint32_t pb = WithMatte ? m.b : d[0];
            uint32_t pg = WithMatte ? m.g : d[1];
            uint32_t pr = WithMatte ? m.r : d[2];
            d[0] = Blend(s & 255, pb, o8);
            d[1] = Blend((s >> 8) & 255, pg, o8);
            d[2] = Blend((s >> 16) & 255, pr, o8);
            d[3] = 255;
        }
    }
};

// Covered source pixels invert the colours beneath them.
struct InvertOp {
    void operator()(uint8_t* d, uint32_t s) const {
        if ((s >> 24) == 0) return;
        d[0] = uint8_t(255 - d[0]);
        d[1] = uint8_t(255 - d[1]);
        d[2] = uint8_t(255 - d[2]);
        d[3] = 255;
    }
};

// What a walk needs to know about the target and the placement.
struct Placement {
    uint8_t* target;
    int64_t targetWidth;
    Rect clip;       // inside the target
    int64_t x0, y0;  // origin of the drawn rectangle or turned square
    int64_t width;   // source (after scaling) size
    int64_t height;
    int64_t side;      // 2R for turned walks
    int64_t halfSide;  // R
};

// Visible part [begin, end) of a span starting at origin of the given length.
inline void VisibleSpan(int64_t origin, int64_t length, int32_t clipBegin, int32_t clipEnd, int64_t& begin,
                        int64_t& end) {
    begin = std::max<int64_t>(0, clipBegin - origin);
    end = std::min<int64_t>(length, clipEnd - origin);
}

// The visible part of a turned walk's square: columns [i0, i1), rows [j0, j1).
struct TurnedSquare {
    int64_t i0, i1, j0, j1;
    explicit TurnedSquare(const Placement& p) {
        VisibleSpan(p.x0, p.side, p.clip.left, p.clip.right, i0, i1);
        VisibleSpan(p.y0, p.side, p.clip.top, p.clip.bottom, j0, j1);
    }
};

template <typename Fetch, typename Op>
void WalkUnrotated(const Placement& p, const Fetch& fetch, const Op& op) {
    int64_t i0, i1, j0, j1;
    VisibleSpan(p.x0, p.width, p.clip.left, p.clip.right, i0, i1);
    VisibleSpan(p.y0, p.height, p.clip.top, p.clip.bottom, j0, j1);
    for (int64_t j = j0; j < j1; ++j) {
        const int64_t row = (p.y0 + j) * p.targetWidth + p.x0;  // index of the span's pixel 0
        for (int64_t i = i0; i < i1; ++i) {
            uint32_t s;
            if (fetch(i, j, s)) op(p.target + (row + i) * 4, s);
        }
    }
}

// Nearest-pixel turned walk: 10-bit fixed point, exactly as the reference
// mapping sx = (w + 1)/2 + ((dx C - dy S) >> 10), sy = (h + 1)/2 - ((-dx S - dy C) >> 10).
template <typename Fetch, typename Op>
void WalkRotated(const Placement& p, int64_t c, int64_t s, const Fetch& fetch, const Op& op) {
    const TurnedSquare sq(p);
    const int64_t cx = (p.width + 1) / 2;
    const int64_t cy = (p.height + 1) / 2;
    for (int64_t j = sq.j0; j < sq.j1; ++j) {
        const int64_t dy = j - p.halfSide;
        int64_t dx = sq.i0 - p.halfSide;
        int64_t nx = dx * c - dy * s;
        int64_t ny = -dx * s - dy * c;
        const int64_t row = (p.y0 + j) * p.targetWidth + p.x0;
        for (int64_t i = sq.i0; i < sq.i1; ++i, nx += c, ny -= s) {
            const int64_t sx = cx + (nx >> 10);
            const int64_t sy = cy - (ny >> 10);
            if (sx < 0 || sx >= p.width || sy < 0 || sy >= p.height) continue;
            uint32_t pixel;
            if (fetch(sx, sy, pixel)) op(p.target + (row + i) * 4, pixel);
        }
    }
}

inline int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [lo, hi] to the i with low <= base + i x step <= high.
inline void KeepWithin(int64_t base, int64_t step, int64_t low, int64_t high, int64_t& lo, int64_t& hi) {
    if (step == 0) {
        if (base < low || base > high) hi = lo - 1;
        return;
    }
    if (step > 0) {
        lo = std::max(lo, CeilDiv(low - base, step));
        hi = std::min(hi, FloorDiv(high - base, step));
    } else {
        lo = std::max(lo, CeilDiv(high - base, step));
        hi = std::min(hi, FloorDiv(low - base, step));
    }
}

// WalkRotated with each row's run of in-range source pixels solved in
// advance, so the inner loop tests nothing. Visits exactly the same pixels.
template <typename Fetch, typename Op>
void WalkRotatedSpans(const Placement& p, int64_t c, int64_t s, const Fetch& fetch, const Op& op) {
    const TurnedSquare sq(p);
    const int64_t cx = (p.width + 1) / 2;
    const int64_t cy = (p.height + 1) / 2;
    for (int64_t j = sq.j0; j < sq.j1; ++j) {
        const int64_t dy = j - p.halfSide;
        // nx(i) = nxBase + i c and ny(i) = nyBase - i s.
        const int64_t nxBase = -p.halfSide * c - dy * s;
        const int64_t nyBase = p.halfSide * s - dy * c;
        int64_t lo = sq.i0, hi = sq.i1 - 1;
        // 0 <= cx + (nx >> 10) < w and 0 <= cy - (ny >> 10) < h.
        KeepWithin(nxBase, c, -cx * 1024, (p.width - cx) * 1024 - 1, lo, hi);
        KeepWithin(nyBase, -s, (cy - p.height + 1) * 1024, cy * 1024 + 1023, lo, hi);
        const int64_t row = (p.y0 + j) * p.targetWidth + p.x0;
        int64_t nx = nxBase + lo * c, ny = nyBase - lo * s;
        for (int64_t i = lo; i <= hi; ++i, nx += c, ny -= s) {
            uint32_t pixel;
            if (fetch(cx + (nx >> 10), cy - (ny >> 10), pixel)) op(p.target + (row + i) * 4, pixel);
        }
    }
}

}  // namespace blit
