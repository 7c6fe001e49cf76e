#pragma once
// The user list's rules, apart from its drawing: which columns a room shows,
// which rows a fill gives (seated players, then look-on users in slot order,
// then empty rows), what each cell says, which menu items a row enables, and
// the chat lines its commands print. User names that enter chat markup are
// escaped first: another user's name is never read as markup.
//
// Thread rule: main thread (it reads the application's records).
#include <string>
#include <unordered_set>
#include <vector>

#include "frame/LobbyRecords.h"

class CGameApp;

struct UserListColumn {
    int id = 0;
    int width = 0;
    std::string title;
};

// Column ids.
inline constexpr int kColumnName = 0;
inline constexpr int kColumnScore = 1;
inline constexpr int kColumnSilver = 2;
inline constexpr int kColumnLevel = 3;
inline constexpr int kColumnWealth = 4;
inline constexpr int kColumnWatched = 5;
inline constexpr int kColumnNickname = 7;

// The columns the side panel adds, for a silver room or another room.
std::vector<UserListColumn> DefaultUserListColumns(bool isSilverRoom);
int TotalColumnWidth(const std::vector<UserListColumn>& columns);

// One row: a copy of the user's record (user id 0: an empty row), its stripe
// (1 or 2, alternating from the first row) and its hover flag.
struct UserListRecord {
    UserRecord user{};
    int stripe = 1;
    bool isHovered = false;
};

// The rows of a fill: every chair user (in a random-seat room a seated user
// sees only his own chair), then each look-on slot with a user, then empty
// rows up to the chair count + 3.
std::vector<UserListRecord> CollectUserListRows(CGameApp& app);

// The text of a cell other than the name column's picture; names and titles
// are cut as the columns show them.
std::string UserListCellText(const CGameApp& app, const UserRecord& user, int columnId);

// The menu items a row's user enables, and the permission item's wording.
struct UserMenuState {
    bool isCallEnabled = false;
    bool isCardViewEnabled = false;
    bool isCardViewAllowed = false;  // "禁止旁观看牌" in place of "允许旁观看牌"
};
UserMenuState UserMenuStateFor(CGameApp& app, const UserRecord& user, const std::unordered_set<int>& allowed);

// " <c=2906200>{own}{允许|禁止}{watcher}看牌 \r\n" with both names escaped.
std::string CardViewLine(const std::string& ownName, bool allow, const std::string& watcherName);
// "{name}，" as the chat input's markup.
std::string ChatMentionText(const std::string& name);
// The 40-byte call notification the own chat shows at once: own user id,
// room id, table number, own chair, the called user and his chair.
std::vector<uint8_t> CallNoticeBody(CGameApp& app, int calledUserId);
