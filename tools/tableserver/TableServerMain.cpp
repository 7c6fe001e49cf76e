// tableserver [--secrets FILE] --script FILE [--port 0] [--record OUT]
//
// Serves one client on the loopback addresses with the key row 2 and the
// greeting of the secrets file's [KPL] (the client's kpl.ini by default),
// answers from the script, prints "listening 127.0.0.1:PORT" once it takes
// connections and ends when the client is gone. No secret is ever printed.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Profile.h"
#include "tools/tableserver/TableServer.h"

namespace {

constexpr int kKeyBytes = 16;

int Usage(const char* why) {
    std::fprintf(stderr,
                 "tableserver: %s\nusage: tableserver [--secrets FILE] --script FILE [--port 0] [--record OUT]\n", why);
    return 2;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Key row 2 (its first 16 bytes) and the greeting; false with the reason.
bool ReadSecrets(const std::string& path, uint8_t* key, std::string& greeting, const char*& why) {
    std::string text;
    const platform::PrivateFileStatus status = platform::ReadPrivateFile(path, text);
    if (status != platform::PrivateFileStatus::kOk) {
        why = platform::PrivateFileStatusText(status);
        return false;
    }
    const std::optional<std::string> row = platform::FindProfileValue(text, "KPL", "KeyRow2");
    const std::optional<std::string> words = platform::FindProfileValue(text, "KPL", "Greeting");
    why = "[KPL] needs KeyRow2 (at least 32 hex digits) and Greeting";
    if (!row || !words || row->size() < 2 * kKeyBytes) return false;
    for (int i = 0; i < kKeyBytes; ++i) {
        const int high = HexDigit((*row)[2 * i]), low = HexDigit((*row)[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        key[i] = static_cast<uint8_t>(high * 16 + low);
    }
    greeting = *words;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string secretsPath = platform::ConfigDir() + "kpl.ini", scriptPath, recordPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage("an option lacks its value");
        const std::string value = argv[++i];
        if (arg == "--secrets") {
            secretsPath = value;
        } else if (arg == "--script") {
            scriptPath = value;
        } else if (arg == "--record") {
            recordPath = value;
        } else if (arg == "--port") {
            if (value != "0") return Usage("only --port 0 (a free port) is served");
        } else {
            return Usage("unknown option");
        }
    }
    if (scriptPath.empty()) return Usage("--script is required");

    std::ifstream scriptFile(scriptPath, std::ios::binary);
    if (!scriptFile) return Usage("the script cannot be read");
    std::ostringstream scriptText;
    scriptText << scriptFile.rdbuf();
    const size_t slash = scriptPath.rfind('/');
    const std::string scriptDir = slash == std::string::npos ? "" : scriptPath.substr(0, slash + 1);
    std::string error;
    std::optional<tableserver::TableScript> script = tableserver::ParseTableScript(scriptText.str(), scriptDir, error);
    if (!script) {
        std::fprintf(stderr, "tableserver: %s: %s\n", scriptPath.c_str(), error.c_str());
        return 2;
    }

    uint8_t key[kKeyBytes] = {};
    std::string greeting;
    const char* why = "";
    if (!ReadSecrets(secretsPath, key, greeting, why)) {
        std::fprintf(stderr, "tableserver: secrets %s refused: %s\n", secretsPath.c_str(), why);
        return 2;
    }
    tableserver::TableServer server(key, greeting, std::move(*script));
    if (server.Port() == 0) {
        std::fprintf(stderr, "tableserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (!recordPath.empty() && !server.RecordTo(recordPath)) {
        std::fprintf(stderr, "tableserver: cannot write %s\n", recordPath.c_str());
        return 1;
    }
    std::printf("listening 127.0.0.1:%d\n", server.Port());
    std::fflush(stdout);
    while (!server.WaitForClientEnd(1000)) {}
    return server.IsGreetingRefused() ? 1 : 0;
}
