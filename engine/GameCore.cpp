#include "engine/GameCore.h"

#include <cstdio>
#include <utility>

#include "engine/EngineLog.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace {

constexpr double kEngineVersion = 1.0;

const char* const kScrollBarImages[10] = {
    "ScrollBar_VertBack",    "ScrollBar_VertBtn",      "ScrollBar_VertPattern", "ScrollBar_VertUpBtn",
    "ScrollBar_VertDownBtn", "ScrollBar_HorzBack",     "ScrollBar_HorzBtn",     "ScrollBar_HorzPattern",
    "ScrollBar_HorzLeftBtn", "ScrollBar_HorzRightBtn",
};

}  // namespace

GameCore::GameCore(std::unique_ptr<EngineClock> clock)
    : clock_(clock != nullptr ? std::move(clock) : std::make_unique<SystemEngineClock>()) {}

GameCore::~GameCore() {
    UnloadAllModules();
    clock_.reset();
    // What is left waits for the core itself or for ids no module has now.
    // The core frees the modules it was to load; posts to a module that has
    // gone carry no record of their own (each module's records went back to
    // it at its unload, and a module posts none to one that is not loaded).
    posted_.TakeFor(0, [](const EngineMessage& m) {
        if (m.code == ZMSG_LOAD_MODULE) delete reinterpret_cast<EngineModule*>(m.param1);
    });
    posted_.Clear();
}

void GameCore::Init(EngineHost* host) {
    SetDefaultSettings();
    host_ = host;
    StartRunLog();
    WriteRunLog("ZentrixVesion:%f", kEngineVersion);
    WriteRunLog("ZentrixLastBulid:<%s>,<%s>", __DATE__, __TIME__);
}

void GameCore::SetDefaultSettings() {
    SetInt(3, 22);
    SetInt(4, 16);
    SetInt(ZSET_TEXT_SIZE, 14);
    SetInt(6, 12);
    SetInt(7, 40);
    SetInt(ZSET_EVENT_SINK_OBJECT, 0);
    SetInt(ZSET_EVENT_SINK_CODE, static_cast<int32_t>(EVT_FREE_PAYLOAD));
    SetInt(ZSET_TEXT_COLOR, 0xffffff);
    SetInt(ZSET_FILL_COLOR, 0x8000);
    SetInt(ZSET_BORDER_COLOR, 0);
    SetInt(ZSET_BUTTON_COLOR, 0xff0080);
    for (uint32_t i = 0; i < 10; ++i) SetString(ZSET_SCROLLBAR_IMAGES + i, kScrollBarImages[i]);
}

int32_t GameCore::LoadModule(std::unique_ptr<EngineModule> module, bool enable, bool guarded) {
    if (module == nullptr) return ZENTRIX_RETURN_MODULE_INITIAL_FAILD;
    uint32_t id = module->GetId();
    if (FindModule(id) != nullptr) {
        if (!SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_DUPLICATE, reinterpret_cast<uintptr_t>(&id), 0)) {
            WriteGameLog("GameCore::LoadModule---->ZENTRIX_RETURN_MODULE_CRASH");
        }
        return ZENTRIX_RETURN_MODULE_CRASH;
    }
    module->Attach(this);
    if ((module->GetFlags() & MODULE_INITIALISED) == 0 && module->Init() == 0) {
        if (!SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_INIT_FAILED, reinterpret_cast<uintptr_t>(&id), 0)) {
            WriteGameLog("GameCore::LoadModule---->ZENTRIX_RETURN_MODULE_INITIAL_FAILD");
            WriteGameLog("ErrorModule%s", module->GetName());
        }
        return ZENTRIX_RETURN_MODULE_INITIAL_FAILD;
    }
    if (enable) module->Enable();
    module->SetGuarded(guarded);
    modules_.push_back(std::move(module));
    return ZENTRIX_RETURN_OK;
}

int32_t GameCore::UnloadModule(uint32_t id) {
    for (auto it = modules_.begin(); it != modules_.end(); ++it) {
        if ((*it)->GetId() != id) continue;
        std::unique_ptr<EngineModule> module = std::move(*it);
        modules_.erase(it);
        if (module->Detach() == 0) {
            // Nothing will handle what still waits for it: each message goes
            // back to it while it is whole, so that one owning a record frees it.
            module->CollectMessages(posted_);
            module->DropQueue();
            module->Release();
        } else {
            // Someone else attached it and keeps it alive.
            (void)module.release();
        }
        return ZENTRIX_RETURN_OK;
    }
    return ZENTRIX_RETURN_MODULE_NOT_FOUND;
}

EngineModule* GameCore::FindModule(uint32_t id) const {
    for (const auto& m : modules_) {
        if (m->GetId() == id) return m.get();
    }
    return nullptr;
}

void GameCore::UnloadAllModules() {
    while (!modules_.empty()) UnloadModule(modules_.front()->GetId());
}

uint32_t GameCore::GetTime() { return clock_ != nullptr ? clock_->GetTime() : 0; }

void GameCore::Run() {
    crashTexts_.clear();
    {
        EngineLockGuard locked(*this);
        const uint32_t now = GetTime();
        // By index: a module may load or unload modules while it runs.
        for (size_t i = 0; i < modules_.size(); ++i) {
            EngineModule& module = *modules_[i];
            if (module.IsGuarded()) {
                RunGuarded(module, now);
            } else {
                module.CollectMessages(posted_);
                module.Run(now);
            }
        }
        // The core's own messages; those they post wait for the next tick.
        if (posted_.HasMessagesFor(0)) {
            std::vector<EngineMessage> mine;
            posted_.TakeFor(0, [&mine](const EngineMessage& m) { mine.push_back(m); });
            for (const EngineMessage& m : mine) OnMessage(m.code, m.param1, m.param2);
        }
    }
    // Outside the locked tick: a modal box must not re-enter a tick.
    if (crashTexts_.empty()) return;
    const std::vector<std::string> texts = std::move(crashTexts_);
    crashTexts_.clear();
    for (const std::string& text : texts) {
        platform::ShowMessageBox(text, platform::ProgramFileName(), platform::MB_OK, host_);
    }
}

void GameCore::RunGuarded(EngineModule& module, uint32_t now) {
    try {
        module.CollectMessages(posted_);
        module.Run(now);
    } catch (...) { ReportCrash(module); }
}

void GameCore::ReportCrash(EngineModule& module) {
    module.Disable();
    uint32_t id = module.GetId();
    if (SendMessage(ZENTRIX_MODULE_ERROR_HANDLER, ZMSG_MODULE_CRASHED, reinterpret_cast<uintptr_t>(&id), 0)) return;
    std::string text = "模块:<";
    text += module.GetName();
    text += ">因故障关闭!";
    WriteGameLog("%s", text.c_str());
    crashTexts_.push_back(std::move(text));
}

bool GameCore::SendMessage(uint32_t target, uint32_t code, uintptr_t param1, uintptr_t param2) {
    if (target == 0) {
        OnMessage(code, param1, param2);
        return true;
    }
    EngineModule* module = FindModule(target);
    if (module == nullptr) return false;
    return module->OnMessage(code, param1, param2) == ZENTRIX_RETURN_OK;
}

void GameCore::PostMessage(uint32_t target, uint32_t code, uintptr_t param1, uintptr_t param2) {
    if (target == ZENTRIX_MODULE_ERROR_HANDLER && FindModule(target) == nullptr) {
        // Nothing would ever collect it, and every collection would walk it.
        // The notices carry plain values or static texts: nothing to free.
        WriteGameLog("GameCore::PostMessage---->ZENTRIX_MODULE_ERROR_HANDLER %u dropped", code);
        return;
    }
    posted_.Append(EngineMessage(target, code, param1, param2));
}

int32_t GameCore::OnMessage(uint32_t code, uintptr_t param1, uintptr_t) {
    const auto idAt = [](uintptr_t p) { return p != 0 ? *reinterpret_cast<const uint32_t*>(p) : 0u; };
    switch (code) {
        case ZMSG_ENABLE_MODULE:
            if (EngineModule* m = FindModule(idAt(param1))) m->Enable();
            break;
        case ZMSG_DISABLE_MODULE:
            if (EngineModule* m = FindModule(idAt(param1))) m->Disable();
            break;
        case ZMSG_LOAD_MODULE:
            if (param1 != 0)
                LoadModule(std::unique_ptr<EngineModule>(reinterpret_cast<EngineModule*>(param1)), false, true);
            break;
        case ZMSG_UNLOAD_MODULE: UnloadModule(idAt(param1)); break;
        default: break;
    }
    return 0;
}

void GameCore::SetInt(uint32_t id, int32_t value) { ints_[id] = value; }

int32_t GameCore::GetInt(uint32_t id) const {
    const auto it = ints_.find(id);
    return it == ints_.end() ? -1 : it->second;
}

void GameCore::SetString(uint32_t id, const char* text) { strings_[id] = text != nullptr ? text : ""; }

const char* GameCore::GetString(uint32_t id) const {
    const auto it = strings_.find(id);
    return it == strings_.end() ? nullptr : it->second.c_str();
}

void GameCore::Lock() {
    lock_.lock();
    ++held_;
}

void GameCore::Unlock() {
    if (held_ == 0) return;
    --held_;
    lock_.unlock();
}
