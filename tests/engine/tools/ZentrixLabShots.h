#pragma once
// The frame dumps that `zentrix-lab shot WIDGET STATE out.png` makes: every
// widget scene in each of its looks, reached by lab script steps from the
// freshly built scene, with the reviewed PNG it must equal.
#include <string>
#include <vector>

namespace lab {

struct LabShot {
    std::string widget;  // the scene
    std::string state;
    std::string golden;  // file name under tests/fixtures/goldens/widgets/
    std::string steps;   // script lines run after the scene is built, '\n' apart
};

// In table order: by widget, then state.
const std::vector<LabShot>& LabShots();
const LabShot* FindLabShot(const std::string& widget, const std::string& state);

}  // namespace lab
