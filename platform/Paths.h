#pragma once
// Where the program lives and where the user's settings go. Both folders end
// with '/'. Tests point them at temporary folders with the overrides.
#include <string>

namespace platform {

// The folder of the running program file (from /proc/self/exe).
std::string ProgramDir();
// Replaces the program folder for tests; an empty text restores the real one.
void SetProgramDirOverride(const std::string& dir);

// The file name of the running program, without its folder ("trvk").
std::string ProgramFileName();
// Replaces it for tests (settings named after the program); empty restores.
void SetProgramFileNameOverride(const std::string& name);

// The user's configuration folder of this program:
// $XDG_CONFIG_HOME/trvk/, else ~/.config/trvk/. Not created here.
std::string ConfigDir();
void SetConfigDirOverride(const std::string& dir);

// Makes the folder and its missing parents (mode 0700 for new ones).
[[nodiscard]] bool MakeDirectories(const std::string& dir);

}  // namespace platform
