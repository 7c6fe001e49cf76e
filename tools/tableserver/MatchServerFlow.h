#pragma once
// A tournament on the loopback server (--match SECONDS): the first match
// entry is answered "not signed up"; a sign-up is confirmed and the next
// entry logs the user in with the countdown, at once followed by the match's
// start; the match query the client sends once its start sequence is over
// gets the standings, the first round's table state, the tables still
// playing, the end and the result. A give-up is confirmed, and the next
// entry is told the player cancelled his sign-up. Every body is
// built from the record layouts the client reads (frame/MatchRecords.h).
//
// Thread rule: the server's thread calls the flow; one lock guards its state.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/tableserver/TableServer.h"

namespace tableserver {

struct MatchFlowOptions {
    int secondsToStart = 90061;
    int fee = 500;
    int feeKind = 1;
    int signUps = 12;
    int rankLevel = 4;
    int rankPoints = 30;
    int pointsForNextRank = 100;
    // 0: the start follows the login at once, and the round and the end the
    // match query. Else the start, the round and the end each wait for the
    // next request of this id, so that a client on a manual clock can watch
    // its countdown and its round banner in their time.
    int32_t stepAfterId = 0;
};

struct StandingsRow {
    int32_t userId = 0;
    int32_t score = 0;
    int32_t rank = 0;
    int32_t state = 0;
    int32_t isOut = 0;
    std::string name;  // GBK, at most 31 bytes kept
};

// The match login answer's body: the player record, then the extra record.
std::string MatchLoginBody(const MatchFlowOptions& options, int32_t userId, int32_t state);
std::string MatchResultBody(int32_t userId, int32_t rank, int32_t awardId, int32_t silver, int32_t tickets,
                            int32_t rankPoints, const std::string& prizeGbk);
std::string StandingsBody(const std::vector<StandingsRow>& rows, int32_t qualifying, int32_t remaining,
                          int32_t marks);
std::string TablesLeftBody(int32_t flag, int32_t tables, int32_t promoted, const std::string& textGbk);

class MatchServerFlow final : public TableFlow {
public:
    MatchServerFlow(TableServer& server, MatchFlowOptions options) : server_(server), options_(options) {}
    std::optional<Answer> OnRequest(const kpl_test::ServerRequest& request) override;
    bool SendAnswer(const kpl_test::ServerRequest& request, const std::vector<kpl_test::Frame>& answer) override;

private:
    using Pushes = std::vector<std::pair<int32_t, std::string>>;
    // With mutex_ held.
    void PushStart(Pushes& pushes);
    void PushRound(Pushes& pushes);
    void PushEnd(Pushes& pushes);

    TableServer& server_;
    const MatchFlowOptions options_;
    std::mutex mutex_;
    bool isSignedUp_ = false;  // guarded by mutex_
    bool isStarted_ = false;   // guarded by mutex_
    bool isLoggedIn_ = false;  // guarded by mutex_: the countdown's login answered
    bool isQuit_ = false;      // guarded by mutex_: gave up since the last sign-up
    bool isQueried_ = false;   // guarded by mutex_: the round is due
    bool isRoundSent_ = false;  // guarded by mutex_: the end is due
    bool isEnded_ = false;     // guarded by mutex_
    int32_t userId_ = 0;       // guarded by mutex_: from the requests
};

}  // namespace tableserver
