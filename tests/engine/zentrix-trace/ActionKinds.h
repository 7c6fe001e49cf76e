/*
 * Turns one line of trace script, already split into words, into a call on the engine and writes
 * what follows to the trace. The first command sets up a driver object and a recording music
 * module, and later commands share them along with the sprites, images and completion names
 * gathered so far. Sprites must be created before commands that refer to them. A command logs at
 * once whether its action started, while redraws, events and completions add their own lines when
 * the engine delivers them.
 */
#pragma once
// zentrix-trace commands that start the engine's own action kinds through an
// EngineObject on real sprites. Each sprite logs its state whenever a step
// redraws it; completions come back to the driver object as "done <name>".
//
//   ksprite NAME x= y= w= h= alpha=       a sprite with a solid image of its own
//   kfade NAME SPRITE step= target= interval=
//   kblink NAME SPRITE step= count= interval= upper= lower=
//   krotate NAME SPRITE step= target= interval=
//   kmove NAME SPRITE x= y= speed= accel= max=
//   kdelay NAME ms=
//   krepeat NAME SPRITE period= times=    event 4242 to the sprite
//   ksound NAME path=                     through a recording module 1004
//   kbegin | knext | kend                 groups through the EngineObject
//   ksounds                               prints the recorded sound calls
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineObject.h"
#include "engine/ObjectModule.h"
#include "engine/RecordingMusicModule.h"
#include "engine/SpriteObject.h"
#include "tests/engine/EngineRecorders.h"

namespace engine_test {

class ActionKinds {
public:
    // Keep this list in step with the branches of Execute: a name listed here without a branch
    // there ends in the "unknown kind command" error.
    static bool Handles(const std::string& c) {
        static const char* const kCommands[] = {"ksprite", "kfade",  "kblink", "krotate", "kmove", "kdelay",
                                                "krepeat", "ksound", "kbegin", "knext",   "kend",  "ksounds"};
        for (const char* k : kCommands) {
            if (c == k) return true;
        }
        return false;
    }

    // Needs at least one word in w, since w[0] is read unchecked. Returns false with error set
    // when a name or sprite is missing or the command is unknown; a refused action still returns
    // true and shows only in the trace. A numeric option that does not parse, such as "step=abc",
    // makes std::stod throw instead.
    bool Execute(const std::vector<std::string>& w, GameCore& core, ObjectModule& om, Trace& trace,
                 std::string& error) {
        // Runs once, whatever the first command is, so the group commands and ksounds can use both
        // pointers unchecked. The core and object module of that first call stay in use for the
        // driver and the music.
        if (driver_ == nullptr) {
            driver_ = om.Register(std::make_unique<Driver>(trace, names_), nullptr);
            auto music = std::make_unique<RecordingMusicModule>();
            music_ = music.get();
            core.LoadModule(std::move(music), true, false);
        }
        const std::string& c = w[0];
        const auto o = Options(w);
        const auto num = [&](const char* k, double d) { return o.count(k) ? std::stod(o.at(k)) : d; };
        // The message carries the name's index rather than its text: the third name stored gives
        // param1 = 2, which the driver looks up again. The result points to a member, so it
        // outlives this lambda, but the next call overwrites it.
        const auto done = [&](const std::string& name) {
            names_.push_back(name);
            completion_ = EngineMessage(driver_->GetId(), kDone, names_.size() - 1);
            return &completion_;
        };
        // The id is computed before this runs, so anything traced while the action starts comes
        // ahead of its "started" or "refused" line.
        const auto report = [&](const std::string& name, uint64_t id) {
            trace.Add("kind " + name + (id != 0 ? " started" : " refused"));
        };
        const auto sprite = [&](size_t at) -> LoggingSprite* {
            if (w.size() <= at || sprites_.count(w[at]) == 0) {
                error = "no sprite";
                return nullptr;
            }
            return sprites_[w[at]];
        };
        if (c == "ksprite") {
            if (w.size() < 2) return error = "ksprite needs a name", false;
            const int width = static_cast<int>(num("w", 10));
            const int height = static_cast<int>(num("h", 10));
            // Each descriptor is allocated separately, so the pointer kept in ref stays valid when
            // images_ grows.
            images_.push_back(std::make_unique<ImageDescriptor>());
            ImageDescriptor& d = *images_.back();
            d.id = 77;
            d.width = static_cast<uint16_t>(width);
            d.height = static_cast<uint16_t>(height);
            d.frameCount = 1;
            d.flags = IMG_ALPHA;
            d.framesPerRow = 1;
            // Four bytes a pixel: the default 10 by 10 sprite takes 400 bytes, which make_unique
            // zeroes.
            d.byteSize = static_cast<uint32_t>(width * height * 4);
            d.pixels = std::make_unique<uint8_t[]>(d.byteSize);
            ImageRef ref;
            ref.serial = 77;
            ref.descriptor = &d;
            ref.width = width;
            ref.height = height;
            auto attached = std::make_unique<LoggingSprite>(trace, w[1]);
            attached->AttachImage(&ref, 1);
            LoggingSprite* s = om.Register(std::move(attached), nullptr);
            s->MoveTo(num("x", 0), num("y", 0));
            s->SetAlpha(num("alpha", 1.0));
            s->Show();
            // Reusing a name redirects later commands to the new sprite; the earlier one is not
            // removed here.
            sprites_[w[1]] = s;
            trace.Add("sprite " + w[1] + " id=" + std::to_string(s->GetId()));
            return true;
        }
        if (c == "kbegin") return driver_->BeginGroup(), true;
        if (c == "knext") return driver_->NextGroup(), true;
        if (c == "kend") return driver_->EndGroup(), true;
        if (c == "ksounds") {
            for (const std::string& l : music_->Calls()) trace.Add("music " + l);
            // Clearing makes the next ksounds print only calls recorded since this one.
            music_->ClearCalls();
            return true;
        }
        if (w.size() < 2) return error = c + " needs a name", false;
        const std::string& name = w[1];
        const uint32_t interval = static_cast<uint32_t>(num("interval", 30));
        if (c == "kfade") {
            LoggingSprite* s = sprite(2);
            if (s == nullptr) return false;
            report(name, driver_->FadeAction(s, num("step", 0.1), num("target", 1.0), interval, done(name)));
        } else if (c == "kblink") {
            LoggingSprite* s = sprite(2);
            if (s == nullptr) return false;
            report(name, driver_->BlinkAction(s, num("step", 0.1), static_cast<int>(num("count", 1)), interval,
                                              num("upper", 1.0), num("lower", 0.0), done(name)));
        } else if (c == "krotate") {
            LoggingSprite* s = sprite(2);
            if (s == nullptr) return false;
            report(name, driver_->RotateAction(s, num("step", 1), num("target", 0), interval, done(name)));
        } else if (c == "kmove") {
            LoggingSprite* s = sprite(2);
            if (s == nullptr) return false;
            report(name, driver_->MoveAction(s, static_cast<int>(num("x", 0)), static_cast<int>(num("y", 0)),
                                             num("speed", 0), num("accel", 0), num("max", 0), done(name)));
        } else if (c == "kdelay") {
            report(name, driver_->DelayAction(static_cast<uint32_t>(num("ms", 0)), done(name)));
        } else if (c == "krepeat") {
            LoggingSprite* s = sprite(2);
            if (s == nullptr) return false;
            // Unlike the fade, blink, rotate, move and delay commands, this one registers no
            // completion, so no "done" line follows; ksound does the same.
            const EngineMessage event(s->GetId(), 4242);
            report(name, driver_->RepeatEventAction(static_cast<uint32_t>(num("period", 100)),
                                                    static_cast<int>(num("times", 0)), &event));
        } else if (c == "ksound") {
            const std::string path = o.count("path") ? o.at("path") : "";
            report(name, driver_->SoundAction(path.c_str(), 1, nullptr));
        } else {
            error = "unknown kind command " + c;
            return false;
        }
        return true;
    }

private:
    static constexpr uint32_t kDone = 80000300;

    // Seventeen significant digits tell any two different doubles apart, so 0.1 is logged as
    // 0.10000000000000001.
    static std::string Real(double v) {
        std::ostringstream s;
        s << std::setprecision(17) << v;
        return s.str();
    }

    // Logs its state at every redraw and every event it gets.
    class LoggingSprite : public SpriteObject {
    public:
        LoggingSprite(Trace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}
        void Redraw() override {
            SpriteObject::Redraw();
            // Redraws before registration, such as any caused by attaching the image, stay out of
            // the trace.
            if (!IsRegistered()) return;
            trace_.Add(name_ + " alpha=" + Real(GetAlpha()) + " x=" + Real(GetX()) + " y=" + Real(GetY()) +
                       " angle=" + Real(GetAngle()) + " w=" + Real(GetWidth()));
        }
        int OnEvent(const EngineMessage& m) override {
            // Logged before the base class handles the event, so lines caused by the handling come
            // after it.
            trace_.Add(name_ + " event " + std::to_string(m.code));
            return SpriteObject::OnEvent(m);
        }

    private:
        Trace& trace_;
        std::string name_;
    };

    // The object the actions are started from; completions come back to it.
    class Driver : public EngineObject {
    public:
        // Holds a reference to the growing name list, so names added later are visible, and the
        // ActionKinds object must stay in place while events can still arrive.
        Driver(Trace& trace, const std::vector<std::string>& names) : trace_(trace), names_(names) {}
        int OnEvent(const EngineMessage& m) override {
            if (m.code == kDone && m.param1 < names_.size()) trace_.Add("done " + names_[m.param1]);
            return 1;
        }

    private:
        Trace& trace_;
        const std::vector<std::string>& names_;
    };

    // Splits at the first '=', so "path=a=b" gives path the value "a=b". Words without '=' are
    // skipped, and the last of repeated keys wins.
    static std::map<std::string, std::string> Options(const std::vector<std::string>& w) {
        std::map<std::string, std::string> o;
        for (const std::string& word : w) {
            const size_t eq = word.find('=');
            if (eq != std::string::npos) o[word.substr(0, eq)] = word.substr(eq + 1);
        }
        return o;
    }

    Driver* driver_ = nullptr;  // registered: the module owns it
    RecordingMusicModule* music_ = nullptr;
    std::map<std::string, LoggingSprite*> sprites_;
    // Owns the pixels that the sprites' image references point to.
    std::vector<std::unique_ptr<ImageDescriptor>> images_;
    std::vector<std::string> names_;
    EngineMessage completion_;
};

}  // namespace engine_test
