#pragma once
// The platform's replay file type, kept where this system keeps file
// associations: a settings file in the user's configuration folder with one
// section per association key and the key's default value under "@".
#include <string>

// The settings stand-in of the file associations.
std::string GetReplayRegistryPath();

// The open command of the replay player: both the program and the file
// quoted, so a platform folder with blanks names one program and one file.
std::string BuildReplayOpenCommand(const std::string& playerPath);

// Writes the four entries in order (extension, type, icon, open command);
// each is written only when the file can be, failures are skipped. Returns
// the number of entries written.
int WriteReplayRegistry(const std::string& path, const char* extension, const char* typeName, const char* description,
                        const std::string& iconPath, const std::string& openCommand);
