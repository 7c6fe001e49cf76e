#pragma once
// The box in which a player who leaves a running game gives the other
// players his reason: three input lines of at most 60 bytes, OK and cancel
// answering the root scene with its exit-reason commands. Opened on the main
// game's centre above everything, with the "SndHi" sound, and kept as the
// root scene's pending exit box.
//
// Thread rule: main thread, inside the engine lock.
class CGameFrame;
class CSystemInputBox;

inline constexpr int kExitReasonLines = 3;
inline constexpr int kExitReasonBytes = 60;

// The prompt names what the forced exit costs: silver in a silver room, else points.
CSystemInputBox* OpenExitReasonBox(CGameFrame& frame, bool isSilverRoom);
