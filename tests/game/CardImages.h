#pragma once
// The card images a game card draws from, by the sizes their names give:
// the 54 faces, the back and the mark, as plain test images in the lab rig.
#include <string>
#include <utility>

#include "tests/engine/tools/ZentrixLabRig.h"

namespace game_test {

inline void AddCardImages(lab::LabRig& rig) {
    for (const auto& [w, h] : {std::pair{50, 68}, {71, 96}, {82, 110}, {98, 132}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        rig.AddImage("牌正面" + size, display_test::MakeImage(w, h, 54));
        rig.AddImage("牌背面" + size, display_test::MakeImage(w, h));
    }
    rig.AddImage("牌_标记", display_test::MakeImage(12, 12));
}

}  // namespace game_test
