#pragma once
// The tournament's records as the client and the loopback table server read
// and write them: the words of the match extra record that the match login
// answer carries, the match result record, the tables-left record and the
// standings rows. Little-endian 32-bit words; texts are NUL-padded.
#include <cstddef>
#include <cstdint>

namespace match {

// The match extra record (68 bytes after the login answer's player record).
inline constexpr size_t kExtraState = 8;             // below 500 not started, 500 started, 600 over
inline constexpr size_t kExtraSecondsToStart = 12;   // counted down by the client
inline constexpr size_t kExtraFee = 16;              // the sign-up fee
inline constexpr size_t kExtraFeeKind = 20;          // 1 silver, 2 tongbao
inline constexpr size_t kExtraSignUpCount = 24;      // users signed up so far
inline constexpr size_t kExtraElapsedSeconds = 28;   // time since the start, for the match clock
inline constexpr size_t kExtraOwnState = 32;         // the own user's state (-1, -2, -4: no place)
inline constexpr size_t kExtraPointsForNextRank = 36;  // copied into the player record's +264
inline constexpr size_t kExtraOwnRank = 40;

inline constexpr int kStateStarted = 500;
inline constexpr int kStateOver = 600;
inline constexpr int kFeeSilver = 1;
inline constexpr int kFeeTongbao = 2;

// The table state's head (the 211150 body): the elimination round.
inline constexpr size_t kTableStateRound = 16;

// The match result record (the 211191 body).
inline constexpr size_t kResultBytes = 224;
inline constexpr size_t kResultKeptBytes = 172;  // the part kept for the award button
inline constexpr size_t kResultUserId = 12;
inline constexpr size_t kResultOwnState = 16;
inline constexpr size_t kResultRank = 20;
inline constexpr size_t kResultRankPoints = 24;
inline constexpr size_t kResultTickets = 28;
inline constexpr size_t kResultSilver = 32;
inline constexpr size_t kResultAwardId = 36;
inline constexpr size_t kResultPrizeText = 44;
inline constexpr size_t kResultPrizeTextEnd = 180;  // the prize text ends before the next field
inline constexpr size_t kResultRankLevel = 180;
inline constexpr size_t kResultRankPointsTotal = 184;
inline constexpr size_t kResultPointsForNextRank = 188;

// The match-over record (the 211190 body); no field is read.
inline constexpr size_t kOverBytes = 40;

// The tables-left record (the 211220 body).
inline constexpr size_t kTablesLeftFlag = 16;  // set: the text names a picture
inline constexpr size_t kTablesLeftCount = 20;
inline constexpr size_t kTablesLeftPromoted = 24;
inline constexpr size_t kTablesLeftText = 28;
// The dispatch hands the root scene bodies padded with zeros to at least
// this size, so a text without its NUL ends at the body's end.
inline constexpr size_t kPaddedBodyBytes = 1024;

// The standings (the 211170 body): a head, then 64-byte rows.
inline constexpr size_t kStandingsCount = 4;
inline constexpr size_t kStandingsQualifying = 8;  // the qualifying places
inline constexpr size_t kStandingsRemaining = 12;  // players still in the match
inline constexpr size_t kStandingsMarks = 20;      // set: the qualifying places are marked
inline constexpr size_t kStandingsHeadBytes = 24;
inline constexpr size_t kRowUserId = 0;
inline constexpr size_t kRowScore = 4;
inline constexpr size_t kRowRank = 12;  // the sort key
inline constexpr size_t kRowState = 16;
inline constexpr size_t kRowOut = 20;
inline constexpr size_t kRowName = 24;
inline constexpr size_t kRowNameBytes = 32;
inline constexpr size_t kRowBytes = 64;

}  // namespace match
