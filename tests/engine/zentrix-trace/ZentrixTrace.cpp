// zentrix-trace: runs an engine scenario on the manual clock and prints one
// line per observable step. With a golden file it compares and fails on the
// first difference.
//
//   zentrix-trace <scenario> [<golden>]
//
// A scenario is one command per line ('#' starts a comment). Each command is
// echoed as "> command", followed by what the engine did. Values in the
// trace: t=<engine ms>, ids, codes and parameters in decimal; GBK text is
// printed as UTF-8. Commands:
//
//   date Y M D h m s                 local time of the clock (logs)
//   core                             a core alone (Init with a fake host)
//   engine                           core + ObjectModule (runs every tick) +
//                                    recording paint module, view 800 x 600
//   module ID NAME [interval=MS] [limit=N] [disabled] [guarded] [initfail]
//          [throws] [quiet]          load a recording module, print the result
//   unload ID | send T C [P1 [P2]] | post T C [P1 [P2]]
//   posts N T C                      N posts with param1 0 to N-1
//   P1 may be &ID: a pointer to a cell holding the module id ID
//   onupdate NAME post T C [P1]      one post from inside NAME's next Update
//   enable NAME | disable NAME | queue NAME
//   tick [N] | advance MS            N ticks of 5 ms / move the clock
//   tickms MS                        later ticks are MS long
//   settings | log FILE | lock | posted
//   object L x=X y=Y w=W h=H [layer=N] [z=Z] [angle=A] [flags=HEX] [clip=l,t,r,b]
//          [hidden] [noimage] [input] [ontop] [pixel=ring]
//   move L X Y | alpha L A | hide L | show L | z L Z | movez L DZ | layer L N
//   size L W H | scale L SX SY | result L N (its OnEvent answer) | redraw L
//   attach OWNER CHILD HEXFLAGS | bind L EVENT TARGETL CODE | state L
//   sendevent FROM TO CODE [P1] | postevent FROM TO CODE [P1]
//   unregister L | destroy L | postdestroy L | pool | hit X Y
//   minimised on|off | fullredraw on|off | dirty l t r b | order
//   action N object=L interval=MS done=MS [notify=L]   post its start
//   begin G | next G | end | cancel N | cancelgroup G | cancelobject L
//   rawcancel ID                     cancel by a raw id
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ObjectModule.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "tests/engine/EngineRecorders.h"
#include "tests/engine/zentrix-trace/ActionKinds.h"
#include "tests/fixtures/TempDir.h"

namespace {

using namespace engine_test;

// Interprets a scenario for one run. Run splits each line into words and Execute acts on them,
// passing object creation to MakeObject and commands it does not know to ExecuteAction. Commands
// and the recorders both write to trace_, and Flush prints that after the echoed command. The core
// owns modules and objects; the maps here hold borrowed pointers under the scenario's names and
// have to be pruned when their targets go. A core must exist before anything uses core_, and
// "engine" must have run before anything uses om_.
class Scenario {
public:
    // The lambda is stored before trace_ and core_ are constructed, which works because it reads
    // them only when a message box is shown. It answers IDOK at once, so a box does not stop the
    // run.
    Scenario()
        : handler_([this](const platform::MessageBoxRequest& r) {
              // Records whether the engine lock is held while the box is up. Before the first core
              // exists core_ is null, and that counts as outside.
              trace_.Add(std::string("message box \"") + r.text + "\" flags=" + std::to_string(r.flags) +
                         (core_ != nullptr && core_->IsLocked() ? " inside the lock" : " outside the lock"));
              return platform::IDOK;
          }) {}

    // An explicit reset also matters for the maps: objects_ is declared after core_, so plain
    // member destruction would remove it first, while the paint module's nameOf callback still
    // refers to it.
    ~Scenario() {
        // Objects go with the core, before the images they point at.
        core_.reset();
    }

    // Stops at the first command that fails. What was printed before stays in out, but trace
    // entries of the failing command itself are not flushed.
    bool Run(std::istream& in, std::ostream& out) {
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Counts blank and comment lines too, so an error gives the line number as an editor
            // shows it.
            ++number;
            // A '#' cuts the line wherever it stands, even inside a word, so no argument can
            // contain one.
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
            if (line.empty()) continue;
            out << "> " << line << "\n";
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            std::string error;
            if (!Execute(w, error)) {
                out << "error on line " << number << ": " << error << "\n";
                return false;
            }
            Flush(out);
        }
        return true;
    }

private:
    // Clearing after printing puts each entry under the command that caused it, once. The
    // conversion happens only here; entries stay in GBK until then.
    void Flush(std::ostream& out) {
        for (const std::string& l : trace_.Lines()) out << platform::GbkToUtf8(l) << "\n";
        trace_.Clear();
    }

    // Turns the words from index from onwards into a map: "x=5" becomes x -> 5, and a bare word
    // such as "hidden" becomes a key with no value, tested with count(). Only the first '='
    // splits, so "a=b=c" gives a -> b=c. A repeated key keeps its last value.
    static std::map<std::string, std::string> Options(const std::vector<std::string>& w, size_t from) {
        std::map<std::string, std::string> o;
        for (size_t i = from; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos) {
                o[w[i]] = "";
            } else {
                o[w[i].substr(0, eq)] = w[i].substr(eq + 1);
            }
        }
        return o;
    }
    // Base 0 takes the base from the prefix: "16" is 16, "0x10" is 16 and "010" is 8. Text that
    // does not start with a number makes stoull throw.
    static uintptr_t Number(const std::string& s) { return static_cast<uintptr_t>(std::stoull(s, nullptr, 0)); }
    static double Real(const std::string& s) { return std::stod(s); }
    // A number, or &ID: the address of a cell holding ID (as the core's
    // enable, disable and unload messages take it).
    uintptr_t Param(const std::string& s) {
        if (s.empty() || s[0] != '&') return Number(s);
        // A posted message may carry this address over several ticks, so the cell is kept until
        // the scenario ends. Each cell is its own allocation, so growing the vector does not move
        // it.
        idCells_.push_back(std::make_unique<uint32_t>(static_cast<uint32_t>(Number(s.substr(1)))));
        return reinterpret_cast<uintptr_t>(idCells_.back().get());
    }

    // The trace learns of the core before Init runs, so entries made during Init can already refer
    // to it.
    void MakeCore() {
        core_ = std::make_unique<GameCore>();
        trace_.SetCore(core_.get());
        core_->Init(&host_);
    }

    RecordingModule* ModuleNamed(const std::string& name) {
        const auto it = modules_.find(name);
        return it == modules_.end() ? nullptr : it->second;
    }
    RecordingObject* ObjectNamed(const std::string& label) {
        const auto it = objects_.find(label);
        return it == objects_.end() ? nullptr : it->second;
    }
    // Looks a label up by pointer, comparing addresses without touching the object. Null and
    // objects the scenario did not label both give "none", which serves for "no owner" and
    // "nothing hit".
    std::string LabelOf(const SceneObject* o) const {
        for (const auto& [label, object] : objects_) {
            if (object == o) return label;
        }
        return "none";
    }
    // Asks objects_ first because ids_ keeps the ids of destroyed objects. A label that is unknown
    // or already forgotten therefore gives 0, not a stale id.
    uint32_t IdOf(const std::string& label) {
        RecordingObject* o = ObjectNamed(label);
        return o != nullptr ? ids_[label] : 0;
    }

    // The mixed brackets say that left and top belong to the rectangle and right and bottom do
    // not.
    static std::string RectText(const Rect& r) {
        return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + ")";
    }

    // Runs one command, with w[0] as its name. Returning false ends the whole scenario, and error
    // is the text printed for it.
    bool Execute(const std::vector<std::string>& w, std::string& error) {
        const std::string& c = w[0];
        // The count includes the command word, so need(3) asks for two arguments.
        const auto need = [&](size_t n) {
            if (w.size() < n) error = "too few words";
            return w.size() >= n;
        };
        const auto needCore = [&]() {
            if (core_ == nullptr) error = "no core yet";
            return core_ != nullptr;
        };
        const auto needObject = [&](const std::string& label) -> RecordingObject* {
            RecordingObject* o = ObjectNamed(label);
            if (o == nullptr) error = "no object " + label;
            return o;
        };
        if (c == "date") {
            if (!need(7)) return false;
            clock_->SetLocalTime(std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]), std::stoi(w[4]), std::stoi(w[5]),
                                 std::stoi(w[6]));
        } else if (c == "core") {
            MakeCore();
            trace_.Add("core started");
        } else if (c == "engine") {
            MakeCore();
            auto objects = std::make_unique<ObjectModule>();
            // The plain pointer is taken before the module is moved into the core, which owns it
            // from then on.
            om_ = objects.get();
            core_->LoadModule(std::move(objects), true, false);
            om_->SetInterval(0);
            auto paint = std::make_unique<RecordingPaint>(trace_);
            // The callback searches objects_ at the time of each call, so it also finds objects
            // created after the engine started. A null image is never matched, or it would get the
            // name of some object that has no image.
            paint->nameOf = [this](const ImageFrameSource* image) {
                for (const auto& [label, object] : objects_) {
                    if (object->image == image && image != nullptr) return label;
                }
                return std::string("?");
            };
            core_->LoadModule(std::move(paint), true, false);
            om_->SetViewOrigin(400, 300);
            om_->SetViewSize(800, 600);
            trace_.Add("engine started, view " + RectText(om_->GetViewRect()));
        } else if (c == "module") {
            if (!need(3) || !needCore()) return false;
            const auto o = Options(w, 3);
            // Without options a module gets an interval of 10 ms, which is two ticks of the
            // default 5 ms, and a limit of 8192.
            const uint32_t interval = o.count("interval") ? static_cast<uint32_t>(Number(o.at("interval"))) : 10;
            const uint32_t limit = o.count("limit") ? static_cast<uint32_t>(Number(o.at("limit"))) : 8192;
            auto m =
                std::make_unique<RecordingModule>(trace_, static_cast<uint32_t>(Number(w[1])), w[2], interval, limit);
            if (o.count("initfail")) m->initResult = 0;
            if (o.count("throws")) m->throws = RecordingModule::Throws::EveryUpdate;
            m->quiet = o.count("quiet") != 0;
            RecordingModule* raw = m.get();
            const int32_t rc = core_->LoadModule(std::move(m), o.count("disabled") == 0, o.count("guarded") != 0);
            // The name is remembered only after a successful load. Ownership has already passed to
            // LoadModule, so after a refusal the plain pointer must not be used.
            if (rc == ZENTRIX_RETURN_OK) modules_[w[2]] = raw;
            trace_.Add("load " + w[2] + " -> " + std::to_string(rc));
        } else if (c == "unload") {
            if (!need(2) || !needCore()) return false;
            const uint32_t id = static_cast<uint32_t>(Number(w[1]));
            // The name is removed before the unload, because finding it calls GetId on the module,
            // which must still exist for that.
            for (auto it = modules_.begin(); it != modules_.end(); ++it) {
                if (it->second->GetId() == id) {
                    modules_.erase(it);
                    break;
                }
            }
            trace_.Add("unload " + w[1] + " -> " + std::to_string(core_->UnloadModule(id)));
        } else if (c == "send" || c == "post") {
            if (!need(3) || !needCore()) return false;
            // Missing parameters count as 0.
            const uintptr_t p1 = w.size() > 3 ? Param(w[3]) : 0;
            const uintptr_t p2 = w.size() > 4 ? Param(w[4]) : 0;
            const uint32_t target = static_cast<uint32_t>(Number(w[1]));
            const uint32_t code = static_cast<uint32_t>(Number(w[2]));
            // SendMessage returns only after the call is done, and its result is built into the
            // text before Add runs. Entries the receiver makes during the send therefore stand
            // above the "send ->" line. A post has no answer to print.
            if (c == "send") {
                trace_.Add(std::string("send -> ") + (core_->SendMessage(target, code, p1, p2) ? "true" : "false"));
            } else {
                core_->PostMessage(target, code, p1, p2);
            }
        } else if (c == "posts") {
            if (!need(4) || !needCore()) return false;
            // The index travels as param1, so the trace shows the order of arrival and which
            // messages are absent: "posts 3 T C" posts 0, 1 and 2.
            for (uintptr_t i = 0; i < Number(w[1]); ++i) {
                core_->PostMessage(static_cast<uint32_t>(Number(w[2])), static_cast<uint32_t>(Number(w[3])), i);
            }
        } else if (c == "onupdate") {
            if (!need(5)) return false;
            RecordingModule* m = ModuleNamed(w[1]);
            if (m == nullptr || w[2] != "post") {
                error = "onupdate NAME post T C [P1]";
                return false;
            }
            const uint32_t target = static_cast<uint32_t>(Number(w[3]));
            const uint32_t code = static_cast<uint32_t>(Number(w[4]));
            const uintptr_t p1 = w.size() > 5 ? Param(w[5]) : 0;
            // The trace shows the word as it was typed. For &ID the value is an address, which can
            // change from run to run and would spoil the comparison with a golden file.
            const std::string p1Text = w.size() > 5 ? w[5] : "0";
            // Keeps the handler that was there, so that several onupdate commands can be stacked.
            // With two given before an Update, the second posts first and restores the first,
            // which posts at the Update after that.
            auto previous = std::make_shared<std::function<void(RecordingModule&)>>(m->onUpdate);
            m->onUpdate = [this, m, target, code, p1, p1Text, previous](RecordingModule& self) {
                trace_.Add(std::string(self.GetName()) + " posts " + std::to_string(target) + " " +
                           std::to_string(code) + " " + p1Text);
                self.PostMessage(target, code, p1);
                // This has to stay the last statement: it replaces the function that is being
                // executed, so the captures must not be used after it.
                m->onUpdate = *previous;  // once
            };
        } else if (c == "enable" || c == "disable" || c == "queue") {
            if (!need(2)) return false;
            RecordingModule* m = ModuleNamed(w[1]);
            if (m == nullptr) {
                error = "no module " + w[1];
                return false;
            }
            // All three commands print the same status line; "queue" changes nothing and only
            // reports.
            if (c == "enable") m->Enable();
            if (c == "disable") m->Disable();
            trace_.Add(w[1] + " queued=" + std::to_string(m->GetQueue().GetCount()) +
                       " capacity=" + std::to_string(m->GetQueue().GetCapacity()) +
                       " enabled=" + std::to_string(m->IsEnabled()) + " dropped=" + std::to_string(m->dropped));
        } else if (c == "tick") {
            if (!needCore()) return false;
            const int n = w.size() > 1 ? std::stoi(w[1]) : 1;
            for (int i = 0; i < n; ++i) {
                // The clock moves before Run, so the first tick after a command already sees the
                // new time.
                clock_->AdvanceMs(tickMs_);
                // An exception that leaves Run becomes a trace line and the remaining ticks still
                // run, so a scenario can show what the engine does after a module has thrown.
                try {
                    core_->Run();
                } catch (const std::exception& e) { trace_.Add(std::string("Run threw: ") + e.what()); }
            }
        } else if (c == "tickms") {
            if (!need(2)) return false;
            tickMs_ = static_cast<uint32_t>(Number(w[1]));
        } else if (c == "advance") {
            if (!need(2)) return false;
            // Moves the time without running the core. The next tick sees the whole gap at once,
            // plus its own length.
            clock_->AdvanceMs(Number(w[1]));
        } else if (c == "settings") {
            if (!needCore()) return false;
            for (uint32_t id : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 16u, 17u, 18u}) {
                trace_.Add("int " + std::to_string(id) + " = " + std::to_string(core_->GetInt(id)));
            }
            // Visits 1 and then 22 to 31: the first step adds 21, the later ones add 1.
            for (uint32_t id = 1; id <= 31; id += (id == 1 ? 21 : 1)) {
                const char* s = core_->GetString(id);
                trace_.Add("string " + std::to_string(id) + " = " +
                           (s != nullptr ? "\"" + std::string(s) + "\"" : "null"));
            }
        } else if (c == "log") {
            if (!need(2)) return false;
            std::istringstream text(dir_.Dir().Read(w[1]));
            for (std::string l; std::getline(text, l);) {
                // The line ending is part of what is recorded: the carriage return is taken off
                // the text and printed as a visible "\r\n", so that a change of line endings shows
                // up in the trace.
                const bool crlf = !l.empty() && l.back() == '\r';
                if (crlf) l.pop_back();
                // The build stamp is the compiler's: not pinned.
                const size_t stamp = l.find("ZentrixLastBulid:<");
                if (stamp != std::string::npos) l = l.substr(0, stamp) + "ZentrixLastBulid:<date>,<time>";
                trace_.Add("| " + l + (crlf ? "\\r\\n" : "\\n"));
            }
        } else if (c == "lock") {
            if (!needCore()) return false;
            trace_.Add(std::string("engine lock ") + (core_->IsLocked() ? "held" : "free"));
        } else if (c == "posted") {
            if (!needCore()) return false;
            trace_.Add("posted waiting=" + std::to_string(core_->GetPostedCount()));
        } else if (c == "object") {
            return MakeObject(w, error);
        } else if (c == "move" || c == "alpha" || c == "hide" || c == "show" || c == "z" || c == "layer" ||
                   c == "redraw" || c == "state" || c == "movez" || c == "size" || c == "scale" || c == "result") {
            // These commands all act on one labelled object, so the lookup is done once here and
            // each branch checks only its own extra words.
            if (!need(2)) return false;
            RecordingObject* o = needObject(w[1]);
            if (o == nullptr) return false;
            if (c == "move") {
                if (!need(4)) return false;
                o->MoveTo(Real(w[2]), Real(w[3]));
            } else if (c == "alpha") {
                if (!need(3)) return false;
                o->SetAlpha(Real(w[2]));
            } else if (c == "hide") {
                o->Hide();
            } else if (c == "show") {
                o->Show();
            } else if (c == "z") {
                if (!need(3)) return false;
                o->SetZ(Real(w[2]));
            } else if (c == "layer") {
                if (!need(3)) return false;
                o->SetLayer(static_cast<uint32_t>(Number(w[2])));
            } else if (c == "movez") {
                if (!need(3)) return false;
                o->MoveZ(Real(w[2]));
            } else if (c == "size" || c == "scale") {
                if (!need(4)) return false;
                if (c == "size") {
                    o->SetSize(Real(w[2]), Real(w[3]));
                } else {
                    o->Scale(Real(w[2]), Real(w[3]));
                }
            } else if (c == "result") {
                if (!need(3)) return false;
                // Sets what the recorder will answer from now on; nothing is sent by this command.
                o->eventResult = std::stoi(w[2]);
            } else if (c == "state") {
                std::ostringstream s;
                // Twelve significant digits keep fractions that the stream's default of six would
                // round away: 1234.5678 would print as 1234.57.
                s << std::setprecision(12) << w[1] << " x=" << o->GetX() << " y=" << o->GetY() << " z=" << o->GetZ()
                  << " w=" << o->GetWidth() << " h=" << o->GetHeight() << " visible=" << o->IsShown()
                  << " layer=" << o->GetLayer() << " owner=" << LabelOf(o->GetOwner())
                  << " bindings=" << o->GetBindingCount() << " input=" << o->IsInputEnabled();
                trace_.Add(s.str());
                return true;
            }
            if (c != "redraw" && c != "state") return true;  // setters do not redraw
            o->Redraw();
        } else if (c == "attach") {
            if (!need(4)) return false;
            RecordingObject* owner = needObject(w[1]);
            // The child is looked up only once the owner is found, so with both missing the error
            // names the owner.
            RecordingObject* child = owner != nullptr ? needObject(w[2]) : nullptr;
            if (child == nullptr) return false;
            trace_.Add("attach -> " + std::to_string(owner->AttachChild(child, static_cast<uint32_t>(Number(w[3])))));
        } else if (c == "bind") {
            if (!need(5)) return false;
            RecordingObject* o = needObject(w[1]);
            if (o == nullptr) return false;
            // An unknown target label does not fail here: IdOf turns it into id 0 and the binding
            // is made with that.
            o->BindEvent(static_cast<uint32_t>(Number(w[2])), IdOf(w[3]), static_cast<uint32_t>(Number(w[4])));
            trace_.Add(w[1] + " bindings=" + std::to_string(o->GetBindingCount()));
        } else if (c == "sendevent" || c == "postevent") {
            if (!need(4)) return false;
            RecordingObject* from = needObject(w[1]);
            if (from == nullptr) return false;
            // The word 0 asks for target id 0 openly; a label that is not known ends up as 0 as
            // well.
            const uint32_t to = w[2] == "0" ? 0 : IdOf(w[2]);
            // P1 goes through Number and not Param, so the &ID form is not available for object
            // events.
            const EngineMessage m(to, static_cast<uint32_t>(Number(w[3])), w.size() > 4 ? Number(w[4]) : 0);
            const int rc = c == "sendevent" ? from->SendEvent(m) : from->PostEvent(m);
            trace_.Add(c + " -> " + std::to_string(rc));
        } else if (c == "unregister" || c == "destroy" || c == "postdestroy") {
            if (!need(2) || om_ == nullptr) return false;
            RecordingObject* o = needObject(w[1]);
            if (o == nullptr) return false;
            // The id is copied before the object goes, because the destroy message carries both
            // the pointer and the id.
            const uint32_t id = ids_[w[1]];
            if (c == "unregister") {
                om_->Unregister(id);
            } else if (c == "destroy") {
                core_->SendMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, reinterpret_cast<uintptr_t>(o), id);
            } else {
                core_->PostMessage(ZENTRIX_MODULE_OBJECT, ZMSG_DESTROY_OBJECT, reinterpret_cast<uintptr_t>(o), id);
                return true;  // still alive until the next drain
            }
            // Both remaining commands take effect at once, so labels have to be dropped before a
            // later command follows a dead pointer.
            ForgetDestroyed();
        } else if (c == "pool") {
            if (om_ == nullptr) return false;
            trace_.Add("message pool in use=" + std::to_string(om_->GetMessagePoolInUse()) + " objects=" +
                       std::to_string(om_->GetObjectCount()) + " actions=" + std::to_string(om_->GetActionCount()));
        } else if (c == "hit") {
            if (!need(3) || om_ == nullptr) return false;
            SceneObject* hit = om_->HitTest(std::stoi(w[1]), std::stoi(w[2]));
            trace_.Add("hit (" + w[1] + "," + w[2] + ") -> " + LabelOf(hit));
        } else if (c == "minimised") {
            if (!need(2)) return false;
            // Any word but "on" switches it off. The flag sits in the fake host, so the engine
            // notices it only when it asks the host.
            host_.minimised = w[1] == "on";
        } else if (c == "fullredraw") {
            if (!need(2) || om_ == nullptr) return false;
            om_->SetFullRedrawMode(w[1] == "on" ? 1 : 0);
        } else if (c == "dirty") {
            if (!need(5) || om_ == nullptr) return false;
            om_->AddDirtyRect(Rect{std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]), std::stoi(w[4])});
            std::string line = "dirty";
            // Prints the complete list after the addition, not the rectangle given, so the trace
            // shows how the new one was combined with those already waiting.
            for (const Rect& r : om_->GetDirtyRects().Get()) line += " " + RectText(r);
            trace_.Add(line);
        } else if (c == "order") {
            if (om_ == nullptr) return false;
            std::vector<std::pair<int, std::string>> order;
            for (const auto& [label, object] : objects_) {
                const int index = om_->GetDrawIndex(ids_[label]);
                // A negative index means the object is not in the draw list, and it is left out.
                if (index >= 0) order.emplace_back(index, label);
            }
            // The map yields objects by label; sorting the pairs puts them in draw order. Labels b
            // at 0 and a at 1 print as "0:b 1:a".
            std::sort(order.begin(), order.end());
            std::string line = "order";
            for (const auto& [index, label] : order) line += " " + std::to_string(index) + ":" + label;
            line += " sorted=" + std::to_string(om_->IsDrawOrderSorted());
            trace_.Add(line);
        } else {
            return ExecuteAction(w, error);
        }
        return true;
    }

    // Registers the object first, since its id exists only after that, then applies the options
    // and shows and redraws it at the end. Options that are not recognised are ignored.
    bool MakeObject(const std::vector<std::string>& w, std::string& error) {
        if (w.size() < 2 || om_ == nullptr) {
            error = "object needs a label and an engine";
            return false;
        }
        const auto o = Options(w, 2);
        // Gives the option as a number, or the fallback when the option is absent.
        const auto real = [&](const char* key, double fallback) { return o.count(key) ? Real(o.at(key)) : fallback; };
        RecordingObject* object = om_->Register(std::make_unique<RecordingObject>(trace_, w[1]), nullptr);
        // A label used a second time refers to the newer object from here on.
        objects_[w[1]] = object;
        ids_[w[1]] = object->GetId();
        object->SetSize(real("w", 10), real("h", 10));
        object->MoveTo(real("x", 0), real("y", 0));
        // Depth, angle, layer, flags and clip are touched only when given, so the trace otherwise
        // shows the engine's own defaults. Size and position are always set: 10 x 10 at 0, 0.
        if (o.count("z")) object->SetZ(real("z", 0));
        if (o.count("angle")) object->SetAngle(real("angle", 0));
        if (o.count("layer")) object->SetLayer(static_cast<uint32_t>(Number(o.at("layer"))));
        if (o.count("flags")) object->AddFlags(static_cast<uint32_t>(Number(o.at("flags"))));
        if (o.count("clip")) {
            int l = 0, t = 0, r = 0, b = 0;
            // sscanf returns how many numbers it read, so "0,0,50" gives 3 and ends the scenario
            // with the expected form as the message.
            if (std::sscanf(o.at("clip").c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4) {
                error = "clip=l,t,r,b";
                return false;
            }
            object->SetClipRect(l, t, r, b);
        }
        if (o.count("input")) object->EnableInput(1);
        if (o.count("ontop")) object->SetAlwaysOnTop();
        if (!o.count("hidden")) object->Show();
        if (!o.count("noimage")) {
            // The image takes the object's size cut to whole pixels: a width of 10.7 gives an
            // image 10 wide.
            const int32_t width = static_cast<int32_t>(object->GetWidth());
            const int32_t height = static_cast<int32_t>(object->GetHeight());
            if (o.count("pixel")) {
                // A ring one pixel wide: the middle lets clicks through.
                images_.push_back(std::make_unique<FakeImage>(width, height, [width, height](int32_t x, int32_t y) {
                    // For a 10 x 10 image the solid pixels are those with x or y equal to 0 or 9;
                    // 1 to 8 in both directions is the hole.
                    return x == 0 || y == 0 || x == width - 1 || y == height - 1;
                }));
                object->AddFlags(OBJ_PIXEL_HIT);
            } else {
                images_.push_back(std::make_unique<FakeImage>(width, height));
            }
            // The object only borrows the image. images_ keeps it until after the core is gone,
            // even if the object is destroyed earlier.
            object->image = images_.back().get();
        }
        // One redraw after all the settings covers them together, including the image, which is a
        // plain assignment to a field.
        object->Redraw();
        trace_.Add("object " + w[1] + " id=" + std::to_string(object->GetId()));
        return true;
    }

    // Drops the labels of objects the module no longer has.
    void ForgetDestroyed() {
        // Checks every label, not just the one named in the command, so objects that went along
        // with it are dropped too.
        for (auto it = objects_.begin(); it != objects_.end();) {
            // The stored pointer may already dangle, so it is only compared and never followed.
            // The id comes from ids_, which is why that map keeps its entries.
            if (om_->FindObjectById(ids_[it->first]) != it->second) {
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Handles action and group commands and is the last stop for unknown ones. Apart from those
    // ActionKinds takes, each is posted to the object module and not carried out here, so its
    // effect shows on a later tick and the order of the lines is the order of the posts.
    bool ExecuteAction(const std::vector<std::string>& w, std::string& error) {
        const std::string& c = w[0];
        // Without an engine an action command and a misspelt one look the same here, so one
        // message covers both.
        if (om_ == nullptr) {
            error = "unknown command or no engine: " + c;
            return false;
        }
        // ActionKinds is asked first: a name it handles never reaches the branches below.
        if (ActionKinds::Handles(c)) return kinds_.Execute(w, *core_, *om_, trace_, error);
        const auto post = [&](uint32_t code, uintptr_t p1) { core_->PostMessage(ZENTRIX_MODULE_OBJECT, code, p1); };
        if (c == "action") {
            if (w.size() < 2) {
                error = "action needs a name";
                return false;
            }
            const auto o = Options(w, 2);
            // An action may have no object. A label that is not known has the same result as
            // leaving the option out.
            RecordingObject* object = o.count("object") ? ObjectNamed(o.at("object")) : nullptr;
            scripts_.push_back(std::make_unique<StepScript>());
            // The script keeps only a pointer to the name's characters. Short strings can store
            // these inside the string object itself, so each name is allocated on its own; strings
            // held directly in the vector could move when it grows.
            names_.push_back(std::make_unique<std::string>(w[1]));
            *scripts_.back() = StepScript{&trace_, names_.back()->c_str(),
                                          o.count("done") ? static_cast<uint32_t>(Number(o.at("done"))) : 0};
            TimedAction* a = om_->NewAction(object);
            // Without options an action has an interval of 30 ms and a done time of 0.
            a->interval = o.count("interval") ? static_cast<uint32_t>(Number(o.at("interval"))) : 30;
            // The action's parameter area receives just a pointer to the script. The script itself
            // belongs to scripts_, which is declared before the core and so outlives every action.
            a->step = RecordingStep;
            *a->Parameters<StepScript*>() = scripts_.back().get();
            // The completion message carries the action's id as its parameter, so the receiver's
            // trace tells which action finished. It is filled in before the start is posted.
            if (o.count("notify")) a->completion = EngineMessage(IdOf(o.at("notify")), 80000100, a->id);
            // Keeps the id and not the pointer, so a later cancel need not touch an action that
            // may have ended.
            actionIds_[w[1]] = a->id;
            trace_.Add("action " + w[1] + " id=" + std::to_string(a->id));
            post(ZMSG_ADD_ACTION, reinterpret_cast<uintptr_t>(a));
        } else if (c == "begin" || c == "next") {
            if (w.size() < 2) {
                error = c + " needs a group name";
                return false;
            }
            ActionGroup* g = om_->NewGroup();
            groups_[w[1]] = g;
            trace_.Add("group " + w[1] + " id=" + std::to_string(g->id));
            // Both commands create a group in the same way and differ only in the message that
            // hands it over.
            post(c == "begin" ? ZMSG_BEGIN_GROUP : ZMSG_NEXT_GROUP, reinterpret_cast<uintptr_t>(g));
        } else if (c == "end") {
            post(ZMSG_END_GROUP, 0);
        } else if (c == "cancel") {
            if (w.size() < 2 || actionIds_.count(w[1]) == 0) {
                error = "cancel needs a known action";
                return false;
            }
            post(ZMSG_CANCEL_ACTION, static_cast<uintptr_t>(actionIds_[w[1]]));
        } else if (c == "rawcancel") {
            if (w.size() < 2) return false;
            // Unlike "cancel", this accepts an id that no action of the scenario has, so the
            // engine's answer to such an id can be recorded.
            post(ZMSG_CANCEL_ACTION, Number(w[1]));
        } else if (c == "cancelgroup") {
            if (w.size() < 2 || groups_.count(w[1]) == 0) {
                error = "cancelgroup needs a known group";
                return false;
            }
            post(ZMSG_CANCEL_GROUP, reinterpret_cast<uintptr_t>(groups_[w[1]]));
        } else if (c == "cancelobject") {
            if (w.size() < 2) return false;
            post(ZMSG_CANCEL_OBJECT_ACTIONS, IdOf(w[1]));
        } else {
            error = "unknown command " + c;
            return false;
        }
        return true;
    }

    // Declared first and therefore destroyed last: the program directory exists for as long as
    // anything that may read or write files in it.
    testing_support::ScopedProgramDir dir_;
    testing_support::ScopedManualClock clock_;
    uint32_t tickMs_ = 5;
    platform::ScopedMessageBoxHandler handler_;
    Trace trace_;
    // Takes the address of trace_, so it must stay below it.
    FakeHost host_{&trace_};
    // Images, scripts, names and id cells are owned here and reached from the engine by plain
    // pointers. They have to stay above core_, so that they are destroyed after it.
    std::vector<std::unique_ptr<FakeImage>> images_;
    std::vector<std::unique_ptr<StepScript>> scripts_;
    std::vector<std::unique_ptr<std::string>> names_;
    std::vector<std::unique_ptr<uint32_t>> idCells_;
    ActionKinds kinds_;  // declared before the core: its images outlive the sprites
    std::unique_ptr<GameCore> core_;
    // Borrowed from the core, and null until the "engine" command; commands that need objects test
    // it.
    ObjectModule* om_ = nullptr;
    std::map<std::string, RecordingModule*> modules_;
    std::map<std::string, RecordingObject*> objects_;
    // Entries stay after an object is destroyed, because ForgetDestroyed looks up ids here. Use
    // IdOf to get the id of an object that may be gone.
    std::map<std::string, uint32_t> ids_;
    std::map<std::string, uint64_t> actionIds_;
    std::map<std::string, ActionGroup*> groups_;
};

}  // namespace

// Returns 0 when the scenario ran and matches the golden file, if one was given; 1 when a command
// failed or the text differs; 2 for wrong arguments or a file that cannot be read.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: zentrix-trace <scenario> [<golden>]\n");
        return 2;
    }
    std::ifstream scenario(argv[1]);
    if (!scenario) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    // The output is collected as text because it is needed twice, for printing and for the
    // comparison.
    std::ostringstream out;
    bool ok = false;
    {
        // The inner block ends the scenario, with its core, clock and directory, before anything
        // is printed or compared.
        Scenario s;
        ok = s.Run(scenario, out);
    }
    // Printed before the golden file is opened, so the actual trace is available even when the
    // comparison cannot be made. That is also how a new golden file can be captured.
    std::cout << out.str();
    if (!ok) return 1;
    if (argc == 3) {
        std::ifstream goldenFile(argv[2]);
        if (!goldenFile) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 2;
        }
        std::ostringstream golden;
        golden << goldenFile.rdbuf();
        if (golden.str() != out.str()) {
            std::istringstream a(golden.str());
            std::istringstream b(out.str());
            std::string la, lb;
            int line = 1;
            for (;; ++line) {
                // Both sides are read in every round, into separate flags, so they stay in step.
                // If one ends earlier, the missing line is reported as "<end>".
                const bool ga = static_cast<bool>(std::getline(a, la));
                const bool gb = static_cast<bool>(std::getline(b, lb));
                if (!ga && !gb) break;
                if (!ga || !gb || la != lb) {
                    std::fprintf(stderr, "differs from the golden at line %d:\n  golden: %s\n  actual: %s\n", line,
                                 ga ? la.c_str() : "<end>", gb ? lb.c_str() : "<end>");
                    break;
                }
            }
            return 1;
        }
    }
    return 0;
}
