// The look-on connection of the loopback table: a second server whose one
// client watches the client's chair. It gets every message that chair gets,
// with the hand's codes hidden as a look-on view of the rules' table hides
// them; its request to see the cards (229550) reaches the player, and the
// player's answer (229560) comes back as 229570 and, when allowed, 229580
// with the chair's hand.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tableserver/TrvkServerFlow.h"

namespace tableserver {

namespace {

constexpr int32_t kCardViewAnswerNotice = 229570;
constexpr int32_t kCardsShownNotice = 229580;
constexpr size_t kEnterHeadBytes = 108;
constexpr size_t kLookOnWordOffset = 56;
constexpr size_t kQuestionBytes = 32;

// A body too short for the word gives 0 and is not read past its end: offset 12 needs at least 16
// bytes.
int32_t WordOf(const std::string& body, size_t offset) {
    int32_t value = 0;
    if (body.size() >= offset + sizeof value) std::memcpy(&value, body.data() + offset, sizeof value);
    return value;
}

// Copies the record's memory as it stands, so T must be trivially copyable.
template <class T>
std::vector<uint8_t> BytesOf(const T& record) {
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

}  // namespace

void TrvkServerFlow::SetLookOnServer(TableServer* lookOn) {
    std::lock_guard<std::mutex> guard(mutex_);
    lookOn_ = lookOn;
    // Forgetting the user and the question means a client of the new server must enter before
    // Collect queues messages for it.
    lookOnUserId_ = 0;
    pendingAskUserId_ = 0;
}

// Entering is answered here; a card-view request is turned into a question for the player and gets
// no direct answer. The reply comes later, through AnswerCardView.
std::optional<Answer> TrvkServerFlow::OnLookOnRequest(const kpl_test::ServerRequest& request) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (request.requestId == REQ_ENTER_GAME) return EnterLookOn(request.body);
        if (request.requestId != CG_REQ_VIEW_CARDS) return std::nullopt;
        // Only the entered look-on user, naming himself and the watched chair.
        if (lookOnUserId_ == 0 || WordOf(request.body, 0) != lookOnUserId_ || WordOf(request.body, 12) != clientChair_) {
            if (log_) log_("refused 229550 of the look-on connection: not its own seat");
            return std::nullopt;
        }
        // AnswerCardView accepts a reply only while this is set and only when it names this user.
        pendingAskUserId_ = lookOnUserId_;
        // The question is built anew, not forwarded: the asking user's id in the first word and
        // zeros in the rest.
        std::vector<uint8_t> question(kQuestionBytes, 0);
        std::memcpy(question.data(), &lookOnUserId_, sizeof lookOnUserId_);
        queue_.push_back({clientChair_, CG_REQ_VIEW_CARDS, std::move(question)});
    }
    // Must stand outside the block above, as Send locks mutex_ again. If an answer to the player
    // is pending, the question stays queued and follows it.
    Send();  // the question goes to the player
    return std::nullopt;
}

void TrvkServerFlow::SendLookOn(const std::vector<kpl_test::Frame>* answer) {
    // Send calls this with sendMutex_ held, so the lock order is sendMutex_, lookOnSendMutex_,
    // mutex_. Calling Send from in here would reverse it.
    std::lock_guard<std::mutex> sending(lookOnSendMutex_);
    std::vector<Outgoing> due;
    TableServer* lookOn = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        due.swap(lookOnQueue_);
        lookOn = lookOn_;
    }
    // The queue has already been swapped out, so without a look-on server the waiting messages are
    // discarded.
    if (lookOn == nullptr) return;
    std::vector<kpl_test::Frame> frames = answer != nullptr ? *answer : std::vector<kpl_test::Frame>{};
    for (const Outgoing& m : due) {
        std::vector<kpl_test::Frame> note = lookOn->NotificationFrames(m.id, std::string(m.body.begin(), m.body.end()));
        frames.insert(frames.end(), note.begin(), note.end());
    }
    if (!frames.empty()) (void)lookOn->Wire().PushAll(frames);
}

// Runs with mutex_ held. Its checks mirror those of Enter with the look-on word reversed: here a
// zero word is refused. The watched chair must be the one the client entered with.
std::optional<Answer> TrvkServerFlow::EnterLookOn(const std::string& body) {
    const auto refuse = [&](const std::string& why) {
        if (log_) log_("refused the look-on 200110: " + why);
        return Answer{RC_REFUSED, {}};
    };
    if (body.size() < kEnterHeadBytes) return refuse("a body of " + std::to_string(body.size()) + " bytes");
    if (WordOf(body, kLookOnWordOffset) == 0) return refuse("not looking on");
    if (clientChair_ < 0 || WordOf(body, 20) != clientChair_) return refuse("not the client's chair");
    if (WordOf(body, 12) != roomId_ || WordOf(body, 16) != tableNumber_) return refuse("not this table");
    const int32_t userId = WordOf(body, 0);
    for (int c = 0; c < kTrvkChairs; ++c) {
        // 0 is refused because lookOnUserId_ uses it to mean that nobody has entered.
        if (userId == 0 || flow_.UserIdAt(c) == userId) return refuse("a seated user cannot look on");
    }
    // From here on Collect also queues a copy of the chair's messages for this user.
    lookOnUserId_ = userId;
    Answer answer;
    CTrvkTable& table = flow_.Table();
    if (flow_.IsGameRunning()) {
        answer.result = RC_ENTER_RUNNING;
        // The body gets its full size first, because the table writes the record straight into it.
        answer.body.resize(sizeof(TrvkTableInfo));
        // The last argument 1 asks for the look-on view, with the hand's codes hidden;
        // AnswerCardView passes 0 to get them.
        table.BuildTableInfo(answer.body.data(), static_cast<int>(answer.body.size()), clientChair_, 1);
    } else {
        answer.result = RC_ENTER_WAITING;
        answer.body.resize(sizeof(TrvkStartInfo));
        table.BuildStartInfo(answer.body.data(), static_cast<int>(answer.body.size()));
    }
    // The players at the table, as a client entering is shown them.
    for (int c = 0; c < kTrvkChairs; ++c) {
        ServerUserRecord user{};
        user.userId = flow_.UserIdAt(c);
        user.tableNumber = tableNumber_;
        user.chair = c;
        user.values[0] = flow_.SexAt(c);
        // With the client at chair 2, chair 1 is named bot1 and chair 2 player2.
        std::snprintf(user.name, sizeof user.name, c == clientChair_ ? "player%d" : "bot%d", c);
        std::snprintf(user.nickname, sizeof user.nickname, c == clientChair_ ? "player%d" : "bot%d", c);
        lookOnQueue_.push_back({c, NTF_PLAYER_ENTER_TABLE, BytesOf(user)});
    }
    return answer;
}

// Returning none lets OnRequest pass the request to the flow, so a reply that fits no pending
// question is judged there.
std::optional<Answer> TrvkServerFlow::AnswerCardView(const kpl_test::ServerRequest& request) {
    if (request.requestId != CG_REQ_VIEW_CARDS_ANSWER || lookOn_ == nullptr || pendingAskUserId_ == 0) {
        return std::nullopt;
    }
    ViewCardsAnswer answer{};
    if (request.body.size() != sizeof answer) return std::nullopt;
    std::memcpy(&answer, request.body.data(), sizeof answer);
    // The reply must name the user who asked, and the player's own id and chair.
    if (answer.askingUserId != pendingAskUserId_ || answer.seat.userId != flow_.UserIdAt(clientChair_) ||
        answer.seat.chair != clientChair_) {
        return std::nullopt;  // the flow refuses it
    }
    // One reply settles the question; a second one finds nothing pending and goes to the flow.
    pendingAskUserId_ = 0;
    // Holds back the player's queue until SendAnswer; lookOnQueue_ is not held back by it.
    isAnswerPending_ = true;
    // Queued before the cards, so the look-on client learns the decision first. A refusal sends
    // this notice alone.
    lookOnQueue_.push_back({clientChair_, kCardViewAnswerNotice, BytesOf(answer)});
    if (answer.allow != 0) {
        // The chair's hand from its own view of the table: a first word, the
        // chair, the count, the codes.
        std::vector<uint8_t> record(sizeof(TrvkTableInfo));
        flow_.Table().BuildTableInfo(record.data(), static_cast<int>(record.size()), clientChair_, 0);
        TrvkTableInfo view;
        std::memcpy(&view, record.data(), sizeof view);
        // For chair 2 holding codes 5 and 17 the words end as 0, 2, 2, 5, 17: the count is 5 - 3 =
        // 2 and the body 20 bytes. An empty hand gives count 0 and 12 bytes.
        std::vector<int32_t> words{0, clientChair_, 0};
        for (const CardRecord& card : view.cards) {
            if (card.state == CARD_IN_HAND && card.owner == clientChair_) words.push_back(card.code);
        }
        words[2] = static_cast<int32_t>(words.size() - 3);
        std::vector<uint8_t> shown(words.size() * sizeof(int32_t));
        std::memcpy(shown.data(), words.data(), shown.size());
        lookOnQueue_.push_back({clientChair_, kCardsShownNotice, std::move(shown)});
    }
    return Answer{RC_OK, {}};
}

// Runs with mutex_ held. Other messages, and bodies shorter than their record, are returned
// unchanged.
std::vector<uint8_t> TrvkServerFlow::LookOnCopy(const Outgoing& message) {
    std::vector<uint8_t> body = message.body;
    // The two records that carry the chair's hand are the look-on view's.
    if (message.id == CG_NTF_TABLE_INFO && body.size() >= sizeof(TrvkTableInfo)) {
        // The record is rebuilt from the table as it is now, not edited; bytes after it in the
        // body are kept.
        flow_.Table().BuildTableInfo(body.data(), static_cast<int>(sizeof(TrvkTableInfo)), clientChair_, 1);
    } else if (message.id == CG_NTF_GAME_START && body.size() >= sizeof(TrvkDealInfo)) {
        TrvkDealInfo deal;
        std::memcpy(&deal, body.data(), sizeof deal);
        // Every card code becomes -1, while the deal's other fields go through as the player gets
        // them.
        std::fill(std::begin(deal.cards), std::end(deal.cards), -1);
        std::memcpy(body.data(), &deal, sizeof deal);
    }
    return body;
}

}  // namespace tableserver
