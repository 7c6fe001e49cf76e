/*
 * Works out what the user list contains and says, without drawing. CollectUserListRows copies the
 * application's chair and look-on records into rows; a row's record then goes to UserListCellText
 * for its cells and to UserMenuStateFor for its menu. The other functions build chat markup and
 * the call notice's bytes. Nothing is kept between calls: each result comes from the arguments
 * alone and the application's current records.
 */
#include "frame/ui/UserListRows.h"

#include <cstring>

#include "frame/GameApp.h"
#include "frame/PlatformUtils.h"
#include "frame/TextFormat.h"
#include "frame/ui/MarkupEscape.h"
#include "frame/ui/PlayerPanelCard.h"

namespace {

constexpr uint32_t kCardViewLineColour = 2906200;

// The text cut to `bytes` bytes as the columns show it ("..": cut).
std::string Cut(const std::string& text, int bytes) {
    // The extra byte holds the terminator: a cut to 10 bytes works in an 11-byte buffer. The
    // resize below then drops the unused zeros, so size() is the length of the text.
    std::string out(static_cast<size_t>(bytes) + 1, '\0');
    TruncateDbcsText(text.c_str(), out.data(), bytes + 1);
    out.resize(std::strlen(out.c_str()));
    return out;
}

UserListRecord RowOf(const UserRecord& user) {
    UserListRecord row;
    row.user = user;
    return row;
}

// Writes four bytes in the machine's own byte order; the caller keeps offset + 4 within the body.
void PutWord(std::vector<uint8_t>& body, size_t offset, int32_t value) {
    std::memcpy(body.data() + offset, &value, sizeof value);
}

}  // namespace

std::vector<UserListColumn> DefaultUserListColumns(bool isSilverRoom) {
    if (isSilverRoom) {
        // Cells are chosen by column id, not by position, so the order may differ between rooms:
        // silver comes second here and fourth in the other list. The widths add up to 498 here and
        // 418 there.
        return {{kColumnName, 138, "用户名"},  {kColumnSilver, 60, "银子"}, {kColumnScore, 60, "积分"},
                {kColumnWealth, 80, "财富等级"}, {kColumnLevel, 80, "级别"}, {kColumnWatched, 80, "旁观对象"}};
    }
    return {{kColumnName, 138, "用户名"}, {kColumnScore, 60, "积分"}, {kColumnLevel, 80, "级别"},
            {kColumnSilver, 60, "银子"}, {kColumnWatched, 80, "旁观对象"}};
}

int TotalColumnWidth(const std::vector<UserListColumn>& columns) {
    int total = 0;
    for (const UserListColumn& column : columns) total += column.width;
    return total;
}

std::vector<UserListRecord> CollectUserListRows(CGameApp& app) {
    std::vector<UserListRecord> rows;
    // A look-on user in a random-seat room is not restricted: he gets every taken chair.
    const bool isSeatedInRandomRoom = app.IsRandomSeatRoom() && app.IsLookOn() == 0;
    for (int chair = 0; chair < CGameApp::kChairSlots; ++chair) {
        if (!app.IsChairTaken(chair)) continue;
        const UserRecord& user = app.GetChairUser(chair);
        if (isSeatedInRandomRoom && user.userId != app.GetUserId()) continue;
        rows.push_back(RowOf(user));
    }
    for (int slot = 0; slot < CGameApp::kLookOnSlots; ++slot) {
        const UserRecord& user = app.GetLookOnUser(slot);
        if (user.userId != 0) rows.push_back(RowOf(user));
    }
    // Four chairs give at least 7 rows, so 3 users are followed by 4 empty ones. A longer list is
    // not cut, and a negative chair count is taken as 0.
    const size_t least = static_cast<size_t>(std::max(app.GetChairCount(), 0) + 3);
    while (rows.size() < least) rows.emplace_back();
    // Set after the padding so that empty rows carry on the pattern: rows 0, 1, 2 get stripes 1,
    // 2, 1.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].stripe = static_cast<int>(i % 2) + 1;
    return rows;
}

std::string UserListCellText(const CGameApp& app, const UserRecord& user, int columnId) {
    // Keeps padding rows blank; otherwise their score and silver would print as 0.
    if (user.userId == 0) return std::string();
    switch (columnId) {
        case kColumnName: return RecordUserName(user);
        case kColumnScore: return FormatText("%d", user.score);
        case kColumnSilver: return FormatText("%d", user.silver);
        case kColumnLevel: return Cut(RecordLevelTitle(user), 10);
        case kColumnWealth: return Cut(GetWealthTitle(user.silver), 10);
        case kColumnWatched:
            // A look-on user's chairNo is the chair he watches, so this cell names that chair's
            // player. The range test must come before the lookup.
            if (!app.IsLookOnUser(user.userId) || user.chairNo < 0 || user.chairNo >= CGameApp::kChairSlots) return {};
            return Cut(app.GetChairUserName(user.chairNo), 10);
        case kColumnNickname: return Cut(RecordNickname(user), 12);
        default: return std::string();
    }
}

UserMenuState UserMenuStateFor(CGameApp& app, const UserRecord& user, const std::unordered_set<int>& allowed) {
    UserMenuState state;
    const bool isWatcher = app.IsLookOnUser(user.userId);
    const bool hasChair = app.IsPlayerUser(user.userId);
    const bool isOwnRow = hasChair && user.chairNo == app.GetChairNo() && !isWatcher;
    state.isCallEnabled = app.IsLookOn() == 0 && hasChair && !isOwnRow;
    // The permission item needs a game in progress and a viewer who is seated, and the row's user
    // must be watching the viewer's own chair. In other cases isCardViewAllowed stays false even
    // when the id is in the set.
    if (app.IsGamePlaying() != 0 && isWatcher && user.chairNo == app.GetChairNo() && app.IsLookOn() == 0) {
        state.isCardViewEnabled = true;
        state.isCardViewAllowed = allowed.count(user.userId) != 0;
    }
    return state;
}

std::string CardViewLine(const std::string& ownName, bool allow, const std::string& watcherName) {
    // The escaped names are temporaries that live until the whole call ends, so their c_str
    // pointers stay valid while the line is formatted.
    return FormatText(" <c=%u>%s%s%s看牌 \r\n", kCardViewLineColour, EscapeMarkup(ownName).c_str(),
                      allow ? "允许" : "禁止", EscapeMarkup(watcherName).c_str());
}

std::string ChatMentionText(const std::string& name) { return EscapeMarkup(name) + "，"; }

std::vector<uint8_t> CallNoticeBody(CGameApp& app, int calledUserId) {
    // Six 4-byte words fill bytes 0 to 23; the other 16 stay zero.
    std::vector<uint8_t> body(40, 0);
    PutWord(body, 0, app.GetUserId());
    PutWord(body, 4, app.GetRoomId());
    PutWord(body, 8, app.GetTableNo());
    PutWord(body, 12, app.GetChairNo());
    PutWord(body, 16, calledUserId);
    PutWord(body, 20, app.GetUserChair(calledUserId));
    return body;
}
