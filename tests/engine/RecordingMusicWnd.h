#pragma once
// A host window whose module 1004 is the recording stand-in, for the tests
// and labs that drive the engine without sound: it opens no audio device and
// records every sound request instead.
#include <memory>

#include "engine/RecordingMusicModule.h"
#include "engine/ZentrixWnd.h"

namespace engine_test {

class RecordingMusicWnd : public CZentrixWnd {
public:
    using CZentrixWnd::CZentrixWnd;

protected:
    std::unique_ptr<EngineModule> CreateMusicModule() override { return std::make_unique<RecordingMusicModule>(); }
};

}  // namespace engine_test
