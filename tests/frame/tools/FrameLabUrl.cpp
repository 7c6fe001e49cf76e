// frame-lab url ADDRESS: what the page view decides for an address, without
// a lobby (own user 1001, game 7), against the platform's allowed-host file
// and [WEB] DomainKey of the configuration folder's kpl.ini:
//   kind new|old|app|other
//   handled 0|1          the navigation is cancelled as a command
//   lobby-message N      the app command's message to the lobby's frame (0: none)
//   http ADDRESS         the address a command would go to
//   host HOST|-          the http(s) host, "-" for none
//   allowed 0|1          the host is in the allowed-host file (only these are signed)
#include <cstdio>
#include <string>

#include "frame/GameApp.h"
#include "frame/WebView.h"

namespace {

class UrlLabApp final : public CGameApp {
public:
    UrlLabApp() : CGameApp("trvk", 31203, 21, 0) {
        userId_ = 1001;
        gameId_ = 7;
    }
    int GetChairCount() override { return 4; }
};

}  // namespace

int RunFrameLabUrl(int argc, const char* const* argv) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: frame-lab url ADDRESS\n");
        return 2;
    }
    UrlLabApp app;
    const std::string url = argv[0];
    CUrlCommand command(url, nullptr);
    const char* kind = command.IsNewScheme()   ? "new"
                       : command.IsOldScheme() ? "old"
                       : command.IsAppScheme() ? "app"
                                               : "other";
    const uint32_t message = command.IsChangeClothing() ? WM_LOBBY_CHANGE_CLOTHING
                             : command.IsBecomeMember() ? WM_LOBBY_BECOME_MEMBER
                                                        : 0;
    auto owned = std::make_unique<CUrlCommand>(url, nullptr);
    const bool isHandled = owned->Decide(owned);
    const bool isCommand = command.IsNewScheme() || command.IsOldScheme();
    const std::string http = isCommand ? command.ToHttpUrl() : url;
    const std::optional<std::string> host = HttpUrlHost(http);
    std::printf("kind %s\nhandled %d\nlobby-message %u\nhttp %s\nhost %s\nallowed %d\n", kind, isHandled ? 1 : 0,
                message, http.c_str(), host ? host->c_str() : "-", app.IsUrlAllowed(http) ? 1 : 0);
    return 0;
}
