#pragma once
// The widget scenes of zentrix-lab. Each scene lives in its own source file
// and registers itself with a static LabSceneRegistration: it builds its
// widgets on the rig, names the one that `call` steps reach, and says how to
// describe the widget's look so the runner can print its changes.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/tools/ZentrixLabRig.h"

namespace lab {

struct LabScene {
    // The look of the scene's widgets, one word or a few; a change is traced.
    std::function<std::string()> describe;
    // `call NAME ARGS...`: false when the scene knows no such call.
    std::function<bool(const std::string& name, const std::vector<std::string>& args)> call;
};

using LabSceneBuilder = std::function<LabScene(LabRig& rig)>;

// Scenes by name, in name order.
std::map<std::string, LabSceneBuilder>& LabScenes();

struct LabSceneRegistration {
    LabSceneRegistration(const std::string& name, LabSceneBuilder build) { LabScenes()[name] = std::move(build); }
};

}  // namespace lab
