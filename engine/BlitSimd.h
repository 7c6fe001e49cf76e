#pragma once
// Vector forms of the blitter's busiest loop, exact to the scalar
// reference in BlitLoops.h. Only the blitter includes it.
#include <cstdint>

#include "engine/BlitLoops.h"

namespace blit {

// The unrotated alpha loop for true-colour sources without a matte. False
// when this processor has no vector form (the caller then runs the scalar
// loop).
bool SimdUnrotatedAlpha(const Placement& p, const uint8_t* source, int64_t stride, bool full,
                        uint32_t o8);

// Whether the vector forms below exist on this processor.
bool HasSimd();
// The bilinear sample of the 2 x 2 block at p (stride in pixels) with the
// 8-bit fractions fx and fy, exact to the scalar sampler.
uint32_t SimdBilinear(const uint8_t* p, int64_t stride, uint32_t fx, uint32_t fy);

}  // namespace blit
