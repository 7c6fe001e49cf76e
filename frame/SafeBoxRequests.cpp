// The silver requests: the table reward, the safe box (open, challenge, take,
// save), the allowance, and the result texts of the safe-box and account
// families. Every limit a reply carries is read only when the reply holds
// it; a shorter reply gives the family's text for an unlisted code.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/GameApp.h"
#include "frame/GameConnection.h"
#include "kpl/KplEndian.h"

namespace {

// Guards every read from a reply: an empty Reply fails even when length is positive, and a
// negative length fails the comparison. An 8-byte reply passes for 4 or 8 bytes but not for 16.
bool Holds(const CGameConnection::Reply& reply, int length, int bytes) { return reply && length >= bytes; }

// The low word comes first, and each word is widened before the shift, because shifting a 32-bit
// value by 32 is undefined. Low 1 and high 2 give 1 + 2 * 4294967296 = 8589934593.
int64_t LoadI64(const uint8_t* p) {
    return static_cast<int64_t>(uint64_t{KplLoadU32(p)} | uint64_t{KplLoadU32(p + 4)} << 32);
}

// limit − moved without overflow: far outside the range counts as far.
int64_t Remaining(int64_t limit, int64_t moved) {
    // Overflow happens only when the operands pull the same way, so the sign of moved tells the
    // side: limit -2 with moved INT64_MAX lies below the range and gives INT64_MIN, which callers
    // read as nothing left.
    int64_t remaining = 0;
    if (__builtin_sub_overflow(limit, moved, &remaining)) return moved > 0 ? INT64_MIN : INT64_MAX;
    return remaining;
}

// Arguments go straight to snprintf, so they must match the format in type and number, and strings
// must be passed as char pointers. Text beyond 511 bytes is cut, and the result still ends in a
// NUL.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// The six leading words of the reward and the silver moves.
template <typename Record>
void FillPlace(Record& body, const CGameApp& app, int amount) {
    body.userId = app.GetUserId();
    body.gameId = app.GetGameId();
    body.roomId = app.GetRoomId();
    body.tableNo = app.GetTableNo();
    body.chairNo = app.GetChairNo();
    body.amount = amount;
}

const char* kNoStoreInGame = "系统禁止在【%s】里存放银子。";
const char* kAboveRoomLimit = "高于房间最高银子限制【%d两】。";

}  // namespace

// A missing application or a negative amount returns before anything is sent and leaves text
// alone. Codes that need their own wording are handled in the switch; the others fall through to
// the account family's texts.
bool CGameConnection::TakeSilverReward(std::string& text, int amount) {
    CGameApp* app = GetApp();
    if (app == nullptr || amount < 0) return false;
    RewardRequest body{};
    FillPlace(body, *app, amount);
    link_->GetMachineId(body.machineId);
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_TAKE_REWARD, &body, sizeof body, result, reply, length)) return false;
    switch (result) {
        case RC_OK: return true;
        case RC_SEND_FAILED: text = "请求处理失败。"; return false;
        case 229604:
            // The break leaves the switch, not the method, so a reply too short for the limit
            // still reaches GetAccountResultText. The other short-reply tests in these switches
            // work the same way.
            if (!Holds(reply, length, 4)) break;
            text = Format(kAboveRoomLimit, KplLoadI32(reply.get()));
            return false;
        case 60042: text = Format(kNoStoreInGame, app->GetGameTitle()); return false;
        default: break;
    }
    GetAccountResultText(text, result);
    return false;
}

// Shared by SafeBoxOpen and SafeBoxQueryKey. The record must have room for recordBytes and is
// written only on success; a longer reply is accepted and its tail ignored.
bool CGameConnection::SafeBoxQuery(std::string& text, int32_t requestId, uint8_t* record, int recordBytes,
                                   int* resultOut) {
    const CGameApp* app = GetApp();
    if (app == nullptr) return false;
    SafeBoxRequest body{};
    body.userId = app->GetUserId();
    body.gameId = app->GetGameId();
    link_->GetMachineId(body.machineId);
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, requestId, &body, sizeof body, result, reply, length)) return false;
    // Stored before the reply is judged, so the caller also learns the code of a refusal. RC_OK
    // with a short reply still returns false, so the return value, not this code, says whether the
    // record was filled.
    if (resultOut != nullptr) *resultOut = result;
    if (result == RC_OK && Holds(reply, length, recordBytes)) {
        std::memcpy(record, reply.get(), static_cast<size_t>(recordBytes));
        return true;
    }
    GetSafeBoxResultText(text, result);
    return false;
}

// Refused for an onlooker before any request goes out. The record must hold 32 bytes.
bool CGameConnection::SafeBoxOpen(std::string& text, uint8_t* record) {
    const CGameApp* app = GetApp();
    if (app == nullptr || app->IsLookOn() != 0) return false;
    return SafeBoxQuery(text, REQ_SAFEBOX_OPEN, record, 32, nullptr);
}

// The record must hold 24 bytes. When the application is missing or Ask fails, result keeps the
// caller's value, so set it beforehand if it is read after a failure.
bool CGameConnection::SafeBoxQueryKey(std::string& text, uint8_t* record, int& result) {
    return SafeBoxQuery(text, REQ_SAFEBOX_KEY, record, 24, &result);
}

// Builds the body for both SafeBoxTake and SafeBoxSave, which differ in answer and kind. The
// application is used without a null test, so callers must check it first, as those two do.
SafeBoxMove CGameConnection::MakeSafeBoxMove(int amount, int answer, int32_t kind) {
    const CGameApp* app = GetApp();
    SafeBoxMove body{};
    FillPlace(body, *app, amount);
    body.answer = answer;
    link_->GetMachineId(body.machineId);
    const int chair = app->GetChairNo();
    // The chair number indexes the seat array, so it is checked first; outside the range
    // tableSilver keeps its initial value.
    if (chair >= 0 && chair < CGameApp::kChairSlots) body.tableSilver = app->GetChairUser(chair).silver;
    body.kind = kind;
    return body;
}

// Moves silver from the safe box into the game, for a silver-room player only. On success text is
// also set, so a filled text does not mean failure.
bool CGameConnection::SafeBoxTake(std::string& text, int amount, int answer) {
    CGameApp* app = GetApp();
    if (app == nullptr || !app->IsSilverRoomPlayer()) return false;
    const SafeBoxMove body = MakeSafeBoxMove(amount, answer, kSafeBoxTake);
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_SAFEBOX_TAKE, &body, sizeof body, result, reply, length)) return false;
    const uint8_t* r = reply.get();
    switch (result) {
        case RC_OK: text = "银子已经成功划入您指定的游戏。"; return true;
        // GetSafeBoxResultText has no entry for 1011, so without this case a wrong answer would
        // read as the general failure.
        case 1011: text = "保护密码计算结果错误。"; return false;
        case 60005: text = "您的保险箱里的银子不够。"; return false;
        case 60029: text = "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。"; return false;
        case 60042: text = Format(kNoStoreInGame, app->GetGameTitle()); return false;
        case 60086: {
            if (!Holds(reply, length, 8)) break;
            const int moved = KplLoadI32(r), limit = KplLoadI32(r + 4);
            // Widened to 64 bits because the difference of two ints may not fit in one. Limit 1000
            // with 300 moved leaves 700; with 1000 moved it leaves 0 and selects the text for a
            // used-up day. The cap at INT32_MAX below matters when moved is negative.
            const int64_t remaining = int64_t{limit} - moved;
            if (remaining < 1)
                text = Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您已经超限，到明天才能划银。",
                              app->GetGameTitle(), limit);
            else
                text = Format("系统限定每日划入【%s】不能超过%d两，\r\n今天您最多还可以划入%d两。", app->GetGameTitle(),
                              limit, static_cast<int>(std::min<int64_t>(remaining, INT32_MAX)));
            return false;
        }
        case 60095: {
            if (!Holds(reply, length, 16)) break;
            // The monthly figures are 64-bit, amount moved first and limit second, hence the
            // 16-byte test. Limit 50000 with 20000 moved offers 30000.
            const int64_t moved = LoadI64(r), limit = LoadI64(r + 8);
            const int64_t remaining = Remaining(limit, moved);
            if (remaining <= 0)
                text =
                    Format("系统限定每月划入游戏不能超过%" PRId64 "两，\r\n本月您已经超限，到下个月才能划银。", limit);
            else
                text = Format("系统限定每月划入游戏总额不能超过%" PRId64 "两，\r\n本月您最多还可以划入%" PRId64 "两。",
                              limit, remaining);
            return false;
        }
        case 229600: text = "已经准备的游戏不能划帐。"; return false;
        case 229601: text = "正在玩的游戏不能划帐。"; return false;
        case 229604:
            if (!Holds(reply, length, 4)) break;
            text = Format(kAboveRoomLimit, KplLoadI32(r));
            return false;
        default: break;
    }
    GetSafeBoxResultText(text, result);
    return false;
}

// The amount is both input and output: case 60092 replaces it, every other path leaves it
// unchanged. No challenge answer is needed here, so 0 is sent.
bool CGameConnection::SafeBoxSave(std::string& text, int& amount, int& result) {
    CGameApp* app = GetApp();
    if (app == nullptr || !app->IsSilverRoomPlayer()) return false;
    const SafeBoxMove body = MakeSafeBoxMove(amount, 0, kSafeBoxSave);
    int length = 0;
    Reply reply;
    if (!Ask(text, REQ_SAFEBOX_SAVE, &body, sizeof body, result, reply, length)) return false;
    const uint8_t* r = reply.get();
    switch (result) {
        case RC_OK: return true;
        case 60005: text = "您的划帐数额超过现在拥有的金额。"; return false;
        case 60042: text = Format(kNoStoreInGame, app->GetGameTitle()); return false;
        // 60070 and 60071 differ only in the unit of the number in the reply: rounds to play here,
        // minutes below.
        case 60070:
            if (!Holds(reply, length, 4)) break;
            text =
                Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 局才能转出。", KplLoadI32(r));
            return false;
        case 60071:
            if (!Holds(reply, length, 4)) break;
            text =
                Format("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 分钟才能转出。", KplLoadI32(r));
            return false;
        case 60092: {
            if (!Holds(reply, length, 8)) break;
            const int atTable = KplLoadI32(r), kept = KplLoadI32(r + 4);
            // With 5000 at the table and 2000 to be kept, movable is 3000. A kept sum above the
            // table's silver makes it negative, and the clamp keeps extreme differences inside an
            // int.
            const int movable = static_cast<int>(std::clamp<int64_t>(int64_t{atTable} - kept, INT32_MIN, INT32_MAX));
            text = Format("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出%d两。(至少保留%d两)", movable,
                          kept);
            // Hands the permitted sum back although the call fails, so the caller can tell it from
            // the amount it asked for.
            amount = movable;
            return false;
        }
        case 229600: text = "已经准备的游戏不能划帐。"; return false;
        case 229601: text = "正在玩的游戏不能划帐。"; return false;
        case 229603:
            if (!Holds(reply, length, 4)) break;
            text = Format("低于房间最低银子限制【%d两】。", KplLoadI32(r));
            return false;
        default: break;
    }
    GetSafeBoxResultText(text, result);
    return false;
}

// Always overwrites text, since the default case supplies a general failure. Call it only after
// the codes with their own wording have been dealt with.
void CGameConnection::GetSafeBoxResultText(std::string& text, int code) {
    switch (code) {
        case 60017: text = "该功能暂不支持。"; break;
        case 60019: text = "非常抱歉，系统正在维护中，请稍候再操作。"; break;
        case 60023:
        case 60027: text = "请求失败，请您重新登录大厅进行身份验证。"; break;
        case 60038: text = "密码位数不正确。"; break;
        case 60039: text = "请先登录游戏大厅。"; break;
        case 60040: text = "对不起，此房间已关闭，请到别的房间。"; break;
        case 60050: text = "该房间暂时关闭，请换一个房间。"; break;
        case 60078: text = "房间未开放。"; break;
        case 60087: text = "服务器繁忙！"; break;
        case 60101: text = "帐户已被禁用，请与管理员联系。"; break;
        default: text = "操作失败！"; break;
    }
}

// Some codes read differently from the safe-box family: 60023 means a lost server connection here,
// but a new login there.
void CGameConnection::GetAccountResultText(std::string& text, int code) {
    switch (code) {
        case 1000: text = "对象不存在。"; break;
        case 1001: text = "对象已存在。"; break;
        case 1010: text = "请求处理失败。"; break;
        case 1011: text = "无效的参数。"; break;
        case 1020: text = "密码错误。"; break;
        case 10000: text = "不支持的请求。"; break;
        case 60017: text = "该功能暂不支持。"; break;
        case 60019: text = "非常抱歉，系统正在维护中，请稍候再操作。"; break;
        case 60021: text = "密码太简单，容易被盗号，请换一个密码。"; break;
        case 60023: text = "与服务器连接已经断开。"; break;
        case 60027: text = "请求失败，请您重新登录大厅进行身份验证。"; break;
        case 60035: text = "没有许可！"; break;
        case 60038: text = "密码位数不正确。"; break;
        case 60039: text = "请先登录游戏大厅。"; break;
        case 60040: text = "对不起，此房间已关闭，请到别的房间。"; break;
        case 60043: text = "用户名位数不正确。"; break;
        case 60050: text = "该房间暂时关闭，请换一个房间。"; break;
        case 60060: text = "身份证号码无效，请准确输入您本人的身份证号码。"; break;
        case 60061: text = "真实姓名无效，请准确输入您本人的真实姓名。"; break;
        case 60078: text = "房间未开放。"; break;
        case 60087: text = "服务器繁忙！"; break;
        case 60101: text = "帐户已被禁用，请与管理员联系。"; break;
        // An unlisted code leaves text as the caller passed it, unlike in GetSafeBoxResultText.
        default: break;
    }
}

// The record must hold kAllowanceConfigBytes. A refusal or short reply returns false without
// choosing a result text.
bool CGameConnection::GetAllowanceConfig(std::string& text, int value, uint8_t* record) {
    AllowanceConfigRequest body{};
    body.seat = OwnSeat();
    body.value = value;
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, REQ_ALLOWANCE_CONFIG, &body, sizeof body, result, reply, length)) return false;
    if (result != RC_OK || !Holds(reply, length, kAllowanceConfigBytes)) return false;
    std::memcpy(record, reply.get(), kAllowanceConfigBytes);
    return true;
}

// Common path of TakeAllowance and TakeAllowance2. The amount is zeroed first, so every failure
// leaves 0, and kinds other than 0 and 1 are refused unsent.
bool CGameConnection::AllowanceRequestFor(std::string& text, int32_t requestId, int value, int kind, int& amount,
                                          int bodyBytes) {
    amount = 0;
    const CGameApp* app = GetApp();
    if (app == nullptr || app->IsLookOn() != 0 || (kind != 0 && kind != 1)) return false;
    AllowanceRequest body{};
    body.seat = OwnSeat();
    if (const UserRecord* own = FindOwnUser())
        std::memcpy(body.userName, own->userName, strnlen(own->userName, sizeof own->userName));
    body.value = value;
    body.kind = kind;
    // bodyBytes decides how much of the body is sent; the machine id is filled in only when the
    // whole record goes out.
    if (bodyBytes == sizeof body) link_->GetMachineId(body.machineId);
    int result = 0, length = 0;
    Reply reply;
    if (!Ask(text, requestId, &body, bodyBytes, result, reply, length)) return false;
    if (result != RC_OK || !Holds(reply, length, 4)) return false;
    amount = KplLoadI32(reply.get());
    return true;
}

bool CGameConnection::TakeAllowance(std::string& text, int value, int kind, int& amount) {
    return AllowanceRequestFor(text, REQ_TAKE_ALLOWANCE, value, kind, amount, kAllowanceRequestBytes);
}

// Sends the full record, so this variant carries the machine id.
bool CGameConnection::TakeAllowance2(std::string& text, int value, int kind, int& amount) {
    return AllowanceRequestFor(text, REQ_TAKE_ALLOWANCE2, value, kind, amount, sizeof(AllowanceRequest));
}
