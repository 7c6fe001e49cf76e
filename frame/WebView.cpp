/*
 * Decides which addresses a page view may load and turns private-scheme ones into commands. A
 * navigation enters at OnBeforeNavigate2, where CGameWebView first lets a CUrlCommand claim the
 * address and otherwise passes it to the host filter, which extracts the host, decodes the host
 * file and compares the two. Claimed old- and new-scheme commands wait in a queue or go to a
 * poster, and run later through OnRunCommand. The key and file path must be set before the first
 * filtered navigation, since the filter refuses every address without a key and a readable file.
 */
#include "frame/WebView.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "frame/GameApp.h"
#include "kpl/KplAes.h"
#include "kpl/KplLog.h"

namespace {

// Folds by byte value instead of calling tolower, so the result does not depend on the locale and
// bytes above 0x7F pass unchanged.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
    }
    return true;
}

bool IsHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// The whole address has to match, closing slash included: "memberclose/" is a command, but
// "memberclose" or "memberclose/?x" is not.
bool EqualsAppCommand(std::string_view url, const char* word) {
    return LowerAscii(url) == std::string("vmrapp://") + word + "/";
}

}  // namespace

std::optional<std::string> HttpUrlHost(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return std::nullopt;
    }
    // This cut comes before the search for '@', which may also occur in a path: "one/x@two" must
    // give "one", not "two".
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // The user part is gone by now, so a colon inside it cannot be taken for the port's:
    // "user:pw@one:80" became "one:80" and now becomes "one". A bracketed IPv6 host shrinks to "["
    // and is refused below.
    if (const size_t colon = rest.find(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
    std::string host = LowerAscii(rest);
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        if (!IsHostByte(c)) return std::nullopt;
    }
    return host;
}

bool IsHostInList(const std::string& host, const std::vector<std::string>& hosts) {
    auto has = [&hosts](std::string_view name) {
        for (const std::string& h : hosts) {
            if (h == name) return true;
        }
        return false;
    };
    if (has(host)) return true;
    const size_t firstDot = host.find('.');
    if (firstDot == std::string::npos) return false;
    // For "a.b.example.com" the names tried are the host itself, "b.example.com" and
    // "example.com". A three-label entry therefore covers one further label in front of it, but
    // not two.
    if (has(std::string_view(host).substr(firstDot + 1))) return true;
    const size_t lastDot = host.rfind('.');
    // With the only dot at index 0, lastDot - 1 would wrap to npos and the search would find that
    // same dot again.
    const size_t secondLastDot = lastDot == 0 ? std::string::npos : host.rfind('.', lastDot - 1);
    const std::string_view lastTwo =
        secondLastDot == std::string::npos ? std::string_view(host) : std::string_view(host).substr(secondLastDot + 1);
    return has(lastTwo);
}

std::vector<std::string> DecodeAllowedHosts(std::string_view image, const uint8_t* key) {
    std::vector<std::string> hosts;
    CKplAes aes;
    if (key == nullptr || !aes.SetKey(key, 128)) return hosts;
    uint8_t plain[kAllowedHostRecordBytes];
    // Only whole records are read: an image of 130 bytes yields two, and the last 2 bytes are
    // ignored. If deciphering fails, the hosts gathered so far are still returned.
    for (size_t at = 0; at + kAllowedHostRecordBytes <= image.size(); at += kAllowedHostRecordBytes) {
        const auto* record = reinterpret_cast<const uint8_t*>(image.data() + at);
        if (!aes.DecryptBlockRun(record, plain, kAllowedHostRecordBytes / CKplAes::kBlock)) break;
        // A record without a NUL is read as its 64 bytes and no further.
        const void* nul = std::memchr(plain, 0, sizeof plain);
        const size_t length = nul != nullptr ? static_cast<const uint8_t*>(nul) - plain : sizeof plain;
        hosts.push_back(LowerAscii(std::string_view(reinterpret_cast<const char*>(plain), length)));
    }
    std::memset(plain, 0, sizeof plain);
    return hosts;
}

std::optional<std::vector<std::string>> ReadAllowedHostFile(const std::string& path, const uint8_t* key) {
    // Binary mode matters, because newline translation would shift the 64-byte record boundaries.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeAllowedHosts(image, key);
}

bool IsUrlInAllowedHostFile(std::string_view url, const std::string& path, const uint8_t* key) {
    const std::optional<std::string> host = HttpUrlHost(url);
    // Checked before the file is opened, so an address without a usable host costs no disk read.
    if (!host || key == nullptr) return false;
    const std::optional<std::vector<std::string>> hosts = ReadAllowedHostFile(path, key);
    return hosts && IsHostInList(*host, *hosts);
}

CFixHtmlView::CFixHtmlView(std::unique_ptr<platform::WebView> view)
    : view_(view != nullptr ? std::move(view) : platform::CreateNullWebView()) {}

CFixHtmlView::~CFixHtmlView() {
    // Writing through a volatile pointer keeps the compiler from dropping the stores to memory
    // that is about to die.
    volatile uint8_t* p = key_;
    for (size_t i = 0; i < sizeof key_; ++i) p[i] = 0;
}

bool CFixHtmlView::Create(const platform::IntRect& rect) {
    platform::WebView::Callbacks callbacks;
    // The lambdas call virtual handlers, so a derived class such as CGameWebView receives these
    // events through its overrides.
    callbacks.beforeNavigate = [this](const std::string& url) { return OnBeforeNavigate2(url); };
    callbacks.navigateError = [this](const std::string& url) { OnNavigateError(url); };
    callbacks.documentComplete = [this](const std::string& url) { OnDocumentComplete(url); };
    return view_->Create(rect, std::move(callbacks));
}

void CFixHtmlView::Navigate(const std::string& url) { view_->Navigate(url); }

void CFixHtmlView::SetDomainKey(const uint8_t* key) {
    hasKey_ = key != nullptr;
    if (key != nullptr) {
        std::memcpy(key_, key, sizeof key_);
    } else {
        std::memset(key_, 0, sizeof key_);
    }
}

// With the filter off the test stops at the first operand, and the host file is not read.
bool CFixHtmlView::OnBeforeNavigate2(const std::string& url) { return isFilterEnabled_ != 0 && !IsUrlAllowed(url); }

bool CFixHtmlView::IsUrlAllowed(const std::string& url) {
    const std::optional<std::string> host = HttpUrlHost(url);
    if (!host) return false;
    std::vector<std::string> hosts;
    if (LoadAllowedHosts(hosts) == 0) return false;
    return IsHostInList(*host, hosts);
}

int CFixHtmlView::LoadAllowedHosts(std::vector<std::string>& hosts) {
    // The file is read again for each check, so a changed file takes effect at the next
    // navigation. Hosts are appended to the caller's vector, while the result counts only those
    // just read.
    std::optional<std::vector<std::string>> read = ReadAllowedHostFile(allowedHostFile_, hasKey_ ? key_ : nullptr);
    if (!read) return 0;
    hosts.insert(hosts.end(), read->begin(), read->end());
    return static_cast<int>(read->size());
}

bool CUrlCommand::IsOldScheme() const { return StartsWithNoCase(url_, "vmrold:"); }
bool CUrlCommand::IsNewScheme() const { return StartsWithNoCase(url_, "vmrnew:"); }
bool CUrlCommand::IsAppScheme() const { return StartsWithNoCase(url_, "vmrapp:"); }
bool CUrlCommand::IsChangeClothing() const { return EqualsAppCommand(url_, "changeclothing"); }
bool CUrlCommand::IsBecomeMember() const { return EqualsAppCommand(url_, "becomemember"); }
bool CUrlCommand::IsMemberClose() const { return EqualsAppCommand(url_, "memberclose"); }

bool CUrlCommand::Decide(std::unique_ptr<CUrlCommand>& self) {
    if (IsOldScheme() || IsNewScheme()) {
        // The move gives this object to the queue or the poster, so no member may be touched
        // afterwards. Without an owner the command stays with the caller and is dropped, yet the
        // navigation is still cancelled.
        if (owner_ != nullptr) owner_->PostCommand(std::move(self));
        return true;
    }
    if (!IsAppScheme()) return false;
    CGameApp* app = GetGameApp();
    const uintptr_t userId = app != nullptr ? static_cast<uintptr_t>(app->GetUserId()) : 0;
    if (IsChangeClothing()) {
        if (app != nullptr) app->PostToLobbyFrame(WM_LOBBY_CHANGE_CLOTHING, userId, 0);
        return true;
    }
    if (IsBecomeMember()) {
        if (app != nullptr) app->PostToLobbyFrame(WM_LOBBY_BECOME_MEMBER, userId, 0);
        return true;
    }
    // An app-scheme address with another word returns false here and goes on to the host filter as
    // an ordinary navigation.
    return IsMemberClose();
}

void CUrlCommand::Execute() {
    CGameApp* app = GetGameApp();
    if (app == nullptr) return;
    const std::string url = ToHttpUrl();
    const bool isSigned = app->IsOffline() == 0;
    if (IsNewScheme()) {
        app->OpenUrl(url, isSigned);
    } else if (IsOldScheme() && owner_ != nullptr) {
        owner_->Navigate(app->BuildSignedUrl(url, isSigned));
    }
}

std::string CUrlCommand::ToHttpUrl() const {
    const size_t colon = url_.find(':');
    return colon == std::string::npos ? std::string("http") : "http" + url_.substr(colon);
}

bool CGameWebView::OnBeforeNavigate2(const std::string& url) {
    auto command = std::make_unique<CUrlCommand>(url, this);
    if (command->Decide(command)) return true;
    // Noted before the filter runs, so the error is recorded even when the filter then refuses the
    // address.
    if (LowerAscii(url).find("navcancl.") != std::string::npos) hasNavigateError_ = 1;
    return CHtmlCtrl::OnBeforeNavigate2(url);
}

void CGameWebView::OnNavigateError(const std::string&) { hasNavigateError_ = 1; }

void CGameWebView::OnDocumentComplete(const std::string& url) {
    // The error flag is not reset in this class, so after one failed navigation a later page no
    // longer sets isLoaded_.
    if (LowerAscii(url).find("about:blank") == std::string::npos && hasNavigateError_ == 0) isLoaded_ = 1;
}

void CGameWebView::PostCommand(std::unique_ptr<CUrlCommand> command) {
    if (poster_) {
        poster_(std::move(command));
    } else {
        posted_.push_back(std::move(command));
    }
}

void CGameWebView::OnRunCommand(std::unique_ptr<CUrlCommand> command) {
    if (command != nullptr) command->Execute();
}

int CGameWebView::RunPostedCommands() {
    int count = 0;
    while (!posted_.empty()) {
        // Taken off the queue before it runs, so a command may post another one meanwhile; the
        // loop runs and counts that one too.
        std::unique_ptr<CUrlCommand> command = std::move(posted_.front());
        posted_.pop_front();
        OnRunCommand(std::move(command));
        ++count;
    }
    return count;
}
