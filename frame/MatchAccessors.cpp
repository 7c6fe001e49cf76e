/*
 * Reads and writes single 32-bit words of the application's match extra record by byte offset, so
 * the named accessors share one bounds check and need no struct laid over the bytes.
 */
#include <cstring>

#include "frame/GameApp.h"
#include "frame/MatchRecords.h"

// An offset whose four bytes would pass the record's end yields 0, which a caller cannot tell from
// a stored 0. memcpy permits unaligned offsets and takes the host's byte order.
int32_t CGameApp::GetMatchExtraWord(size_t offset) const {
    int32_t value = 0;
    if (offset + sizeof value <= sizeof matchExtra_.bytes) std::memcpy(&value, matchExtra_.bytes + offset, sizeof value);
    return value;
}

// A word that would not fit whole is dropped silently.
void CGameApp::SetMatchExtraWord(size_t offset, int32_t value) {
    if (offset + sizeof value <= sizeof matchExtra_.bytes) std::memcpy(matchExtra_.bytes + offset, &value, sizeof value);
}

int CGameApp::GetMatchSecondsToStart() const { return GetMatchExtraWord(match::kExtraSecondsToStart); }
void CGameApp::SetMatchSecondsToStart(int seconds) { SetMatchExtraWord(match::kExtraSecondsToStart, seconds); }
int CGameApp::GetMatchFee() const { return GetMatchExtraWord(match::kExtraFee); }
int CGameApp::GetMatchFeeKind() const { return GetMatchExtraWord(match::kExtraFeeKind); }
int CGameApp::GetMatchSignUpCount() const { return GetMatchExtraWord(match::kExtraSignUpCount); }
int CGameApp::GetMatchElapsedSeconds() const { return GetMatchExtraWord(match::kExtraElapsedSeconds); }
int CGameApp::GetOwnMatchState() const { return GetMatchExtraWord(match::kExtraOwnState); }
void CGameApp::SetOwnMatchState(int state) { SetMatchExtraWord(match::kExtraOwnState, state); }
int CGameApp::GetOwnMatchRank() const { return GetMatchExtraWord(match::kExtraOwnRank); }
void CGameApp::SetOwnMatchRank(int rank) { SetMatchExtraWord(match::kExtraOwnRank, rank); }
