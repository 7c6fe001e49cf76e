/*
 * Plays a scripted tournament by handling a request in two steps. OnRequest picks the answer from
 * the flags as earlier requests left them; SendAnswer then moves the flags on, queues the
 * notifications the request brings about and writes them behind the answer. The match passes
 * through start, round and end, either straight after login and query or one stage per step
 * request. The body builders write words and texts at record offsets into zeroed strings.
 */
#include "tools/tableserver/MatchServerFlow.h"

#include <cstring>

#include "frame/MatchRecords.h"

namespace tableserver {
namespace {

constexpr int32_t kEnterMatch = 201220;
constexpr int32_t kMatchQuery = 201221;
constexpr int32_t kSignUp = 201231;
constexpr int32_t kGiveUp = 201232;
constexpr int32_t kLoginOk = 210500;
constexpr int32_t kNotSignedUp = 210521;
constexpr int32_t kSelfCancelled = 210537;
constexpr int32_t kNoAnswer = 10;  // the answer of a request sent without waiting is dropped

constexpr int32_t kStandings = 211170;
constexpr int32_t kTableState = 211150;
constexpr int32_t kMatchOver = 211190;
constexpr int32_t kMatchResult = 211191;
constexpr int32_t kMatchBegin = 211199;
constexpr int32_t kSignUpOk = 211203;
constexpr int32_t kQuitOk = 211204;
constexpr int32_t kTablesLeft = 211220;

constexpr size_t kLoginPlayerBytes = 260;
constexpr size_t kExtraBytes = 68;
constexpr size_t kTableStateHeadBytes = 244;

// Grows the body with zeros when the word would not fit, so a caller may write past the current
// end; the word is stored in the host's byte order.
void Put(std::string& body, size_t offset, int32_t value) {
    if (body.size() < offset + 4) body.resize(offset + 4, '\0');
    std::memcpy(body.data() + offset, &value, 4);
}

void PutText(std::string& body, size_t offset, const std::string& text, size_t maxBytes) {
    // One byte of the field is held back, so a text that is too long is cut and the zero already
    // in the body ends it.
    const size_t n = std::min(text.size(), maxBytes - 1);
    if (body.size() < offset + maxBytes) body.resize(offset + maxBytes, '\0');
    std::memcpy(body.data() + offset, text.data(), n);
}

// A body too short for the word reads as 0, which OnRequest takes as a user id not yet known.
int32_t Word(const std::string& body, size_t offset) {
    int32_t value = 0;
    if (offset + 4 <= body.size()) std::memcpy(&value, body.data() + offset, 4);
    return value;
}

}  // namespace

std::string MatchLoginBody(const MatchFlowOptions& o, int32_t userId, int32_t state) {
    // 260 bytes of player record and 68 of extra record make 328; the extra fields' offsets count
    // from the second record, hence the added base.
    std::string body(kLoginPlayerBytes + kExtraBytes, '\0');
    Put(body, 0, userId);
    Put(body, 96, o.rankLevel);
    Put(body, 100, o.rankPoints);
    const size_t extra = kLoginPlayerBytes;
    Put(body, extra + match::kExtraState, state);
    Put(body, extra + match::kExtraSecondsToStart, o.secondsToStart);
    Put(body, extra + match::kExtraFee, o.fee);
    Put(body, extra + match::kExtraFeeKind, o.feeKind);
    Put(body, extra + match::kExtraSignUpCount, o.signUps);
    Put(body, extra + match::kExtraPointsForNextRank, o.pointsForNextRank);
    return body;
}

std::string MatchResultBody(int32_t userId, int32_t rank, int32_t awardId, int32_t silver, int32_t tickets,
                            int32_t rankPoints, const std::string& prizeGbk) {
    std::string body(match::kResultBytes, '\0');
    Put(body, match::kResultUserId, userId);
    Put(body, match::kResultRank, rank);
    Put(body, match::kResultRankPoints, rankPoints);
    Put(body, match::kResultTickets, tickets);
    Put(body, match::kResultSilver, silver);
    Put(body, match::kResultAwardId, awardId);
    // The field's width is the distance between its start and end offsets.
    PutText(body, match::kResultPrizeText, prizeGbk, match::kResultPrizeTextEnd - match::kResultPrizeText);
    return body;
}

std::string StandingsBody(const std::vector<StandingsRow>& rows, int32_t qualifying, int32_t remaining,
                          int32_t marks) {
    std::string body(match::kStandingsHeadBytes + rows.size() * match::kRowBytes, '\0');
    Put(body, match::kStandingsCount, static_cast<int32_t>(rows.size()));
    Put(body, match::kStandingsQualifying, qualifying);
    Put(body, match::kStandingsRemaining, remaining);
    Put(body, match::kStandingsMarks, marks);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows follow the head without gaps, so row 2 begins two row sizes behind it; with no rows
        // the body is the head alone.
        const size_t at = match::kStandingsHeadBytes + i * match::kRowBytes;
        Put(body, at + match::kRowUserId, rows[i].userId);
        Put(body, at + match::kRowScore, rows[i].score);
        Put(body, at + match::kRowRank, rows[i].rank);
        Put(body, at + match::kRowState, rows[i].state);
        Put(body, at + match::kRowOut, rows[i].isOut);
        PutText(body, at + match::kRowName, rows[i].name, match::kRowNameBytes);
    }
    return body;
}

std::string TablesLeftBody(int32_t flag, int32_t tables, int32_t promoted, const std::string& textGbk) {
    // The text closes the body and has no fixed width: an empty one leaves just its NUL behind the
    // head.
    std::string body(match::kTablesLeftText, '\0');
    Put(body, match::kTablesLeftFlag, flag);
    Put(body, match::kTablesLeftCount, tables);
    Put(body, match::kTablesLeftPromoted, promoted);
    body += textGbk;
    body += '\0';
    return body;
}

// Apart from learning the user id, this changes no state. An entry is therefore judged by the
// sign-ups and give-ups handled before it. The first nonzero id stays for the rest of the flow.
std::optional<Answer> MatchServerFlow::OnRequest(const kpl_test::ServerRequest& request) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Every request of the match starts with the user id.
    if (userId_ == 0) userId_ = Word(request.body, 0);
    switch (request.requestId) {
        case kEnterMatch:
            // Must be tested before the sign-up flag: a give-up clears that flag too, so the other
            // order would answer kNotSignedUp.
            if (isQuit_) return Answer{kSelfCancelled, ""};
            if (!isSignedUp_) return Answer{kNotSignedUp, ""};
            return Answer{kLoginOk, MatchLoginBody(options_, userId_, 0)};
        case kSignUp:
        case kGiveUp:
        case kMatchQuery: return Answer{kNoAnswer, ""};
        default: return std::nullopt;
    }
}

void MatchServerFlow::PushStart(Pushes& pushes) {
    isStarted_ = true;
    pushes.emplace_back(kMatchBegin, std::string(16, '\0'));
}

// The first round's table state and the tables still playing.
void MatchServerFlow::PushRound(Pushes& pushes) {
    // Setting the flag along with the queued notifications lets the next step request go on to the
    // end instead of repeating the round.
    isRoundSent_ = true;
    std::string state(kTableStateHeadBytes, '\0');
    Put(state, match::kTableStateRound, 1);
    pushes.emplace_back(kTableState, state);
    pushes.emplace_back(kTablesLeft, TablesLeftBody(0, 3, 2, ""));
}

// The end and the own result, back to back.
void MatchServerFlow::PushEnd(Pushes& pushes) {
    isEnded_ = true;
    pushes.emplace_back(kMatchOver, std::string(match::kOverBytes, '\0'));
    // Rank 3 agrees with the user's row in the standings; the other numbers are award 7, 500
    // silver, 2 tickets and 10 rank points.
    pushes.emplace_back(kMatchResult, MatchResultBody(userId_, 3, 7, 500, 2, 10, "\xbd\xb1\xc6\xb7"));  // 奖品
}

// What the request brings about goes out behind its answer, in one write.
bool MatchServerFlow::SendAnswer(const kpl_test::ServerRequest& request, const std::vector<kpl_test::Frame>& answer) {
    Pushes pushes;
    {
        // The lock covers the flags and the queued bodies, which read the user id; it is released
        // before the frames are built and written.
        std::lock_guard<std::mutex> guard(mutex_);
        switch (request.requestId) {
            case kSignUp:
                isSignedUp_ = true;
                // Clears an earlier give-up, so the next entry is logged in rather than answered
                // kSelfCancelled.
                isQuit_ = false;
                pushes.emplace_back(kSignUpOk, std::string(16, '\0'));
                break;
            case kGiveUp:
                isSignedUp_ = false;
                isQuit_ = true;
                pushes.emplace_back(kQuitOk, std::string(16, '\0'));
                break;
            case kEnterMatch:
                // Logged in with the countdown, the match starts at once
                // unless it waits for a request of its own.
                isLoggedIn_ = isSignedUp_;
                // The started flag keeps a repeated entry from announcing the match a second time.
                if (isSignedUp_ && !isStarted_ && options_.stepAfterId == 0) PushStart(pushes);
                break;
            case kMatchQuery:
                // The user is third of five with 70 points, behind the 2 qualifying places; the
                // last two rows are marked out.
                pushes.emplace_back(kStandings, StandingsBody({{11, 90, 1, 0, 0, "\xbc\xd7"},  // 甲
                                                              {12, 80, 2, 0, 0, "\xd2\xd2"},  // 乙
                                                              {userId_, 70, 3, 0, 0, "me"},
                                                              {14, 60, 4, 0, 1, "\xb6\xa1"},  // 丁
                                                              {15, 50, 5, -4, 1, "\xce\xec"}},  // 戊
                                                             2, 30, 1));
                isQueried_ = true;
                // Without a step request the client gets standings, table state, tables left, end
                // and result in this order, all in one write.
                if (options_.stepAfterId == 0) {
                    PushRound(pushes);
                    PushEnd(pushes);
                }
                break;
            default:
                // Only ids not handled above reach this branch. One step request advances at most
                // one stage: the start needs a login, the round a query, the end a sent round. A
                // step that comes too early or after the end pushes nothing.
                if (request.requestId != options_.stepAfterId) break;
                if (isLoggedIn_ && !isStarted_)
                    PushStart(pushes);
                else if (isQueried_ && !isRoundSent_)
                    PushRound(pushes);
                else if (isRoundSent_ && !isEnded_)
                    PushEnd(pushes);
                break;
        }
    }
    // The answer's frames come first, so the client sees the reply before what follows from it.
    std::vector<kpl_test::Frame> frames = answer;
    for (const auto& [id, body] : pushes) {
        std::vector<kpl_test::Frame> note = server_.NotificationFrames(id, body);
        frames.insert(frames.end(), note.begin(), note.end());
    }
    if (!frames.empty()) (void)server_.Wire().PushAll(frames);
    return true;
}

}  // namespace tableserver
