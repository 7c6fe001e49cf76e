#pragma once
// The key of resources, textures and sounds: three hashes of the name, so that
// a name is found without keeping or comparing its text.
#include <cstdint>
#include <string_view>

struct ResourceKey {
    uint32_t hashRS = 0;
    uint32_t hashJS = 0;
    uint32_t hash31 = 0;
    friend constexpr bool operator==(const ResourceKey&, const ResourceKey&) = default;
};
static_assert(sizeof(ResourceKey) == 12);

// The hashes read the name's bytes up to its end (or its first zero byte, as
// for a zero-terminated string).
uint32_t HashRS(std::string_view text);
uint32_t HashJS(std::string_view text);
uint32_t Hash31(std::string_view text);

ResourceKey MakeResourceKey(std::string_view name);
// The id of an extension class: HashRS of the extension.
uint32_t HashExtension(std::string_view extension);

// Orders by the first word, then the second, then the third, each unsigned.
bool ResourceKeyLess(const ResourceKey& a, const ResourceKey& b);

// ResourceKeyLess as a comparator for ordered containers.
struct ResourceKeyOrder {
    bool operator()(const ResourceKey& a, const ResourceKey& b) const { return ResourceKeyLess(a, b); }
};
