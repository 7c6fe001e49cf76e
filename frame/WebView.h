#pragma once
// Platform pages inside the window and the links pages use to talk back.
//
// CFixHtmlView wraps a platform::WebView (the null view unless another is
// given) and can refuse navigations to hosts outside the allowed-host file;
// CHtmlCtrl is the same view as a plain child control of a bar; CGameWebView
// turns the private schemes into commands:
//   vmrnew:<rest>   open "http:<rest>" in the user's browser, signed;
//   vmrold:<rest>   navigate this view to "http:<rest>", signed;
//   vmrapp://changeclothing/, vmrapp://becomemember/  a message to the lobby's
//                   frame; vmrapp://memberclose/ cancels and does nothing.
// "Signed" means the lobby's signature is appended, and only for a host the
// allowed-host file names (CGameApp::BuildSignedUrl).
//
// The allowed-host file is a run of 64-byte records, each one host NUL-padded
// and enciphered with AES-128 in ECB mode under [WEB] DomainKey of kpl.ini.
//
// Thread rule: main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WebView.h"

inline constexpr uint32_t WM_WEBVIEW_COMMAND = 0x0400 + 33305;
inline constexpr uint32_t WM_LOBBY_CHANGE_CLOTHING = 0x0400 + 33519;
inline constexpr uint32_t WM_LOBBY_BECOME_MEMBER = 0x0400 + 33520;

// The lower-cased host of an http or https address ("http://" or "https://",
// either in any case, then the host up to the first "/", "?", "#" or "\"; a
// user part before "@" and a ":port" are dropped). None for any other
// scheme, for an empty host and for a host with bytes other than letters,
// digits, '-', '.' and '_'. Only ASCII letters are folded.
std::optional<std::string> HttpUrlHost(std::string_view url);

// The host matches the list (lower-cased entries): exactly, or without its
// first label, or as its last two labels.
bool IsHostInList(const std::string& host, const std::vector<std::string>& hosts);

inline constexpr size_t kAllowedHostRecordBytes = 64;

// The hosts of an allowed-host file image, each record deciphered with the
// 16-byte key, read up to its first NUL (all 64 bytes without one) and
// lower-cased; a short last record ends the list. Empty without a key.
std::vector<std::string> DecodeAllowedHosts(std::string_view image, const uint8_t* key);

// The file read and decoded; none when it cannot be read.
std::optional<std::vector<std::string>> ReadAllowedHostFile(const std::string& path, const uint8_t* key);

// The file and the key, checked for an address: what CFixHtmlView's filter
// and the signing of addresses share. No key or no file refuses everything.
bool IsUrlInAllowedHostFile(std::string_view url, const std::string& path, const uint8_t* key);

class CFixHtmlView {
public:
    static constexpr int kKeyBytes = 16;

    explicit CFixHtmlView(std::unique_ptr<platform::WebView> view = nullptr);
    virtual ~CFixHtmlView();
    CFixHtmlView(const CFixHtmlView&) = delete;
    CFixHtmlView& operator=(const CFixHtmlView&) = delete;

    // The view made in the parent's rectangle, its callbacks bound to the
    // handlers below.
    [[nodiscard]] bool Create(const platform::IntRect& rect);
    // A GET navigation: post data and headers are not carried.
    void Navigate(const std::string& url);

    void SetFilterEnabled(int isEnabled) { isFilterEnabled_ = isEnabled; }
    void SetAllowedHostFile(const std::string& path) { allowedHostFile_ = path; }
    // The 16-byte key of the allowed-host file (copied); null clears it.
    void SetDomainKey(const uint8_t* key);

    // True cancels the navigation: with the filter on, a refused address.
    virtual bool OnBeforeNavigate2(const std::string& url);
    virtual void OnNavigateError(const std::string&) {}
    virtual void OnDocumentComplete(const std::string&) {}
    virtual bool IsUrlAllowed(const std::string& url);
    // The list rebuilt from the file; the number of hosts (0 when missing).
    virtual int LoadAllowedHosts(std::vector<std::string>& hosts);

    platform::WebView& View() { return *view_; }

private:
    std::unique_ptr<platform::WebView> view_;
    int isFilterEnabled_ = 0;
    std::string allowedHostFile_;
    uint8_t key_[kKeyBytes] = {};
    bool hasKey_ = false;
};

// The view as a child control of a bar: it never looks for a frame window,
// which on this platform needs nothing of its own.
class CHtmlCtrl : public CFixHtmlView {
public:
    using CFixHtmlView::CFixHtmlView;
};

class CGameWebView;

// One navigated address and the view it came to.
class CUrlCommand {
public:
    CUrlCommand(std::string url, CGameWebView* owner) : url_(std::move(url)), owner_(owner) {}
    virtual ~CUrlCommand() = default;

    virtual bool IsOldScheme() const;
    virtual bool IsNewScheme() const;
    virtual bool IsAppScheme() const;
    // True when the address is a command: an old- or new-scheme one moves
    // itself from `self` into the view's queue; an app-scheme one posts to
    // the lobby's frame. Any other address is an ordinary navigation.
    virtual bool Decide(std::unique_ptr<CUrlCommand>& self);
    virtual void Execute();
    // "http" and the address from its first ":" ("http" alone without one).
    virtual std::string ToHttpUrl() const;

    bool IsChangeClothing() const;
    bool IsBecomeMember() const;
    bool IsMemberClose() const;
    const std::string& Url() const { return url_; }

private:
    std::string url_;
    CGameWebView* owner_;  // not owned
};

class CGameWebView : public CHtmlCtrl {
public:
    using CHtmlCtrl::CHtmlCtrl;

    bool OnBeforeNavigate2(const std::string& url) override;
    void OnNavigateError(const std::string& url) override;
    void OnDocumentComplete(const std::string& url) override;

    // A command posted by Decide, run later (WM_WEBVIEW_COMMAND): queued
    // until RunPostedCommands, unless a poster is set (the owner's loop).
    using CommandPoster = std::function<void(std::unique_ptr<CUrlCommand>)>;
    void SetCommandPoster(CommandPoster poster) { poster_ = std::move(poster); }
    void PostCommand(std::unique_ptr<CUrlCommand> command);
    void OnRunCommand(std::unique_ptr<CUrlCommand> command);
    // Runs the queued commands; how many ran.
    int RunPostedCommands();

    int ClickElementByText(const std::string& text) { return View().ClickElementByText(text); }
    int HasNavigateError() const { return hasNavigateError_; }
    int IsLoaded() const { return isLoaded_; }

private:
    int hasNavigateError_ = 0;
    int isLoaded_ = 0;
    CommandPoster poster_;
    std::deque<std::unique_ptr<CUrlCommand>> posted_;
};
