#pragma once
// The decisions of a game's start and of the buttons between and during
// games, as functions of the table's state: the chat line that opens a game,
// what a dropped or returning player changes, which in-game buttons show,
// which turn buttons the own turn gets, and which boards a round reset
// clears. The table view applies them to its objects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t TRVK_SUB_RESYNC_REQUEST = 19840325;
inline constexpr int32_t TRVK_SUB_PLAYER_BACK = 19840324;

struct TrvkGameStartFacts {
    bool isReplay = false;
    bool isMatch = false;
    int knockoutRound = 0;
    bool isSilverRoom = false;
    int gameNumber = 0;
    int baseSilver = 0;
    int baseScore = 0;
};
// The chat line (GBK) that opens a game; empty in replay mode.
std::string TrvkGameStartLine(const TrvkGameStartFacts& facts);

// A dropped connection: the own player asks the server to resend the table,
// another player's board shows the offline mark; a user not playing here
// changes nothing.
enum class TrvkOfflineAction { None, SendResync, MarkBoard };
TrvkOfflineAction PlanTrvkPlayerOffline(bool isPlayerOfTable, bool isOwnLookOn, int chair, int ownChair);

// The chair of a player-back payload (its first word), -1 when too short.
int TrvkPlayerBackChair(const uint8_t* payload, size_t length);

// The in-game buttons; each is shown or hidden, or left as it is.
enum class TrvkButtonChange { Keep, Show, Hide };
struct TrvkGameButtonsFacts {
    bool isReplay = false;
    bool isLookOn = false;
    bool isRunning = false;
    bool isOwnMarked = false;  // the watched hand is already known
    bool isPlaying = false;    // trick play
    bool isCardCounterEnabled = false;
};
struct TrvkGameButtons {
    TrvkButtonChange askCardView = TrvkButtonChange::Keep;
    TrvkButtonChange checkResult = TrvkButtonChange::Keep;
    TrvkButtonChange lastThrow = TrvkButtonChange::Keep;
    TrvkButtonChange viewPoints = TrvkButtonChange::Keep;
    TrvkButtonChange autoPlay = TrvkButtonChange::Keep;
    TrvkButtonChange cardCounter = TrvkButtonChange::Keep;
    bool operator==(const TrvkGameButtons&) const = default;
};
TrvkGameButtons PlanTrvkGameButtons(const TrvkGameButtonsFacts& facts, bool show);

// The own turn's buttons by the table status: the start button between
// games, the bury button in the banker's phase, the throw button (and the
// hint button when [GAMESET] HaveRemindBtn is on) in trick play; none for a
// look-on user or in replay mode. The window flashes on the own turn.
enum class TrvkTurnButtons { None, Start, Bury, Throw, ThrowAndRemind };
struct TrvkTurnPlan {
    bool flash = false;
    TrvkTurnButtons buttons = TrvkTurnButtons::None;
    bool operator==(const TrvkTurnPlan&) const = default;
};
TrvkTurnPlan PlanTrvkTurnButtons(bool isReplay, bool isLookOn, bool isOwnTurn, uint32_t status, bool haveRemindBtn);

// The seats whose boards a round reset clears: every seat but the own (0),
// whatever the own chair; clearing chairs 1 to n - 1 instead would clear the
// own board whenever the own chair is not 0.
std::vector<int> TrvkSeatsToClearOnRoundReset(int chairCount);
