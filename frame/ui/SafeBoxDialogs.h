#pragma once
// The safe-box dialogs on the skin's nine-grid template: the safe box with
// its balance, the save dialog (game -> safe box), the take dialog (safe box
// -> game) and the number pad that answers the protection-password
// challenge. Dialogs are created on first use, hidden when closed and
// reused; each finds the others by object name.
//
// The take dialog opens the pad in mode 0 itself (the pad answers it with
// 80000012); mode 1 answers the object "InputBar" with 80000021 instead.
//
// Thread rule: main thread, inside the engine lock.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/controls/NineGridFrame.h"
#include "frame/ui/SafeBoxAmounts.h"
#include "frame/ui/SafeBoxPad.h"

class ButtonControl;
class CanvasObject;
class CNumberInputEdit;
class CInputBoxBlock;
class CRecentValueCombo;

namespace safebox {
inline constexpr uint32_t kOpenTake = 80000002;
inline constexpr uint32_t kOpenSave = 80000003;
inline constexpr uint32_t kClose = 80000004;
inline constexpr uint32_t kRefresh = 80000005;
inline constexpr uint32_t kCloseSafeBox = 80000006;
inline constexpr uint32_t kSaveOk = 80000007;
inline constexpr uint32_t kSaveClose = 80000008;
inline constexpr uint32_t kSavePerform = 80000009;
inline constexpr uint32_t kTakeOk = 80000010;
inline constexpr uint32_t kTakeClose = 80000011;
// param1 the answer, param2 1 when the pad computed it (else the answer is 0).
inline constexpr uint32_t kTakePerform = 80000012;
inline constexpr uint32_t kPadOk = 80000015;
inline constexpr uint32_t kPadClose = 80000016;
inline constexpr uint32_t kPadKey = 80000017;  // param1 the key's position
inline constexpr uint32_t kPadDelete = 80000018;
inline constexpr uint32_t kQuickOk = 80000019;
inline constexpr uint32_t kQuickClose = 80000020;
inline constexpr uint32_t kInputBarAnswer = 80000021;

inline constexpr int kInfoStyle = 48;

// The application's wait text shown around one request (the dialogs' and
// the input bar's quick silver menu's).
class WaitText {
public:
    explicit WaitText(const char* text);
    ~WaitText();
    WaitText(const WaitText&) = delete;
    WaitText& operator=(const WaitText&) = delete;
};
inline constexpr int kConfirmStyle = 53;
}  // namespace safebox

// What the dialogs share: the template, a text canvas over the client area,
// buttons of "系统通知框_按钮" and the close box.
class CSafeBoxDialogBase : public NineGridFrame {
public:
    int OnEvent(const EngineMessage& message) override;
    const std::string& GetBodyText() const { return bodyText_; }
    ButtonControl* GetButton(uint32_t code) const;

protected:
    // The frame with the client area and the title; false without a skin.
    bool Build(const char* title, int clientWidth, int clientHeight, uint32_t closeCode);
    ButtonControl* AddButton(const char* label, uint32_t code, int x, int y);
    // A skinned amount box (CInputBoxBlock or CRecentValueCombo) with its
    // top-left corner at (x, y) of the client area.
    template <typename Box>
    Box* AddAmountBox(int x, int y, int width, int maxLength);
    // Draws `text` at (x, y) of the client area; the body text keeps every
    // line drawn since the last ClearBody, for the dumps and tests.
    void DrawLine(int x, int y, const std::string& text);
    void ClearBody();
    void Close();
    // Sends code to the object of the name; false when there is none.
    bool SendToNamed(const char* name, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0);
    void Message(const std::string& text, uint32_t okCode, const char* okTarget);
    std::string InputText() const;
    void SetInputNumber(int value);

    CanvasObject* body_ = nullptr;
    CNumberInputEdit* input_ = nullptr;
    std::string bodyText_;
    uint32_t closeCode_ = 0;
    ButtonControl* buttons_[4] = {};
    uint32_t buttonCodes_[4] = {};
    int buttonCount_ = 0;
};

class CSafeBoxDlg : public CSafeBoxDialogBase {
public:
    static constexpr int kWidth = 366, kHeight = 235;
    static constexpr double kZ = 89900, kTakeZ = 89960, kSaveZ = 89970;

    bool Setup();
    int OnEvent(const EngineMessage& message) override;
    void SetBalance(int balance);
    int GetBalance() const { return balance_; }

private:
    // Not Draw: that is the nine grid's own, which lays out the frame.
    void DrawBalance();
    void OpenMove(const char* name, bool isTake);
    int balance_ = 0;
};

// The save and take dialogs: an amount input and the recent amounts of
// [DEPOSIT] Save or Take.
class CDepositDlg : public CSafeBoxDialogBase {
public:
    bool Setup(bool isTake);
    void FillRecent();
    const RecentAmounts* GetRecent() const { return recent_.get(); }
    int GetAmount() const { return amount_; }
    int InputNumber() const;
    CNumberInputEdit* GetInput() const { return input_; }
    CRecentValueCombo* GetCombo() const { return combo_; }

protected:
    // A new amount goes into the list and the drop-down.
    void RememberAmount();
    CRecentValueCombo* combo_ = nullptr;
    bool isTake_ = false;
    int amount_ = 0;
    std::unique_ptr<RecentAmounts> recent_;
};

class CSaveDepositDlg : public CDepositDlg {
public:
    static constexpr int kWidth = 260, kHeight = 190;
    int OnEvent(const EngineMessage& message) override;

private:
    void Perform();
};

class CTakeDepositDlg : public CDepositDlg {
public:
    static constexpr int kWidth = 260, kHeight = 190;
    static constexpr int kNoPassword = 60000;
    int OnEvent(const EngineMessage& message) override;

private:
    void QueryKey();
    void Perform(int answer);
};

class CNumKeyPadDlg : public CSafeBoxDialogBase {
public:
    static constexpr int kWidth = 190, kHeight = 180;
    static constexpr double kZ = 89990;

    bool Setup();
    // Mode 0 answers "TakeDepositDlg", mode 1 "InputBar".
    void Start(int32_t challenge, int mode);
    int OnEvent(const EngineMessage& message) override;
    const SafeBoxPad& GetPad() const { return pad_; }
    const std::string& GetDisplay() const { return display_; }
    // The box showing the stars.
    CInputBoxBlock* GetDisplayBox() const { return displayBox_; }

private:
    void ShowDisplay();
    void Confirm();
    SafeBoxPad pad_;
    int32_t challenge_ = 0;
    int mode_ = 0;
    std::string display_;
    CInputBoxBlock* displayBox_ = nullptr;
};

// The quick setting: six preset amounts written as [FIXDEPOSIT] Fix0 ... Fix5
// of the own user's settings file.
class CSetDepositDlg : public CSafeBoxDialogBase {
public:
    static constexpr int kWidth = 260, kHeight = 270;
    static constexpr double kZ = 89980;

    bool Setup();
    void SetAmounts(const std::array<int, 6>& amounts);
    const std::array<int, 6>& GetAmounts() const { return amounts_; }
    CNumberInputEdit* GetRowInput(size_t row) const { return row < rows_.size() ? rows_[row] : nullptr; }
    int OnEvent(const EngineMessage& message) override;

private:
    std::array<int, 6> amounts_ = kDefaultQuickAmounts;
    std::array<CNumberInputEdit*, 6> rows_{};
};

// Opens the safe box under `scene` as the input bar does: reads the balance
// (200040), creates "SafeBoxDlg" on first use, fills it, centres and shows
// it. Null (after the message box) when the balance cannot be read.
CSafeBoxDlg* OpenSafeBox(EngineObject& scene);
// The pad of `scene` ("NumKeyPadDlg"), created on first use, started.
CNumKeyPadDlg* OpenKeyPad(EngineObject& scene, int32_t challenge, int mode);
// The quick setting of `scene` ("SetDepositDlg") showing `amounts`.
CSetDepositDlg* OpenQuickSetting(EngineObject& scene, const std::array<int, 6>& amounts);
