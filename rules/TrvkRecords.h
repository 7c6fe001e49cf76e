#pragma once
// The fixed-size records the tables exchange with their users: the base
// start and result records, the card table's result, and the game's four
// records (start, table, deal, result) with their parts. All fields are
// little-endian 32-bit words unless said otherwise; every size and every
// offset a peer reads is pinned below, so a layout change cannot slip by.
//
// TrvkTableInfo, as words (byte = 4 x word):
//
//     0 ..   95  header (= TrvkDealInfo): game id, table words, the chair's cards, ranks
//    96 ..  103  chairs of the current trick in play order
//   104 ..  375  four PlayRecords of the current trick (play 0 the lead)
//   376 ..  647  zero
//   648 ..  662  lead key, dealt count, recorded trump, chair states, trick words
//   663 .. 2390  216 CardRecords
//  2391 .. 2628  last call, point cards, score history, per-chair flags
//  2629 .. 2868  four ChairBlocks
//  2869 .. 2872  zero
#include <cstddef>
#include <cstdint>

constexpr int kMaxChairs = 8;
constexpr int kTrvkChairs = 4;
constexpr int kTrvkCards = 216;
constexpr int kHandCards = 54;
constexpr int kPlayCards = 64;
constexpr int kKindCount = 64;
constexpr int kHistoryGames = 30;
constexpr int kPointCards = 48;

// The table description a driver hands to SetTableInfo.
struct TableBlock {
    int32_t word0;
    int32_t fixedBaseFlag;  // non-zero: the base score comes from fixedBaseScore
    int32_t words2[28];
    int32_t gamesPlayed;  // games already played at this table
    int32_t fixedBaseScore;
    int32_t words32[2];
    int32_t idleKickFlag;
    int32_t words35[26];
};
static_assert(sizeof(TableBlock) == 244);
static_assert(offsetof(TableBlock, gamesPlayed) == 120);
static_assert(offsetof(TableBlock, fixedBaseScore) == 124);
static_assert(offsetof(TableBlock, idleKickFlag) == 136);

// Start record of the table base.
struct TableStartInfo {
    int32_t tableId;
    int32_t baseFactor;
    int32_t chairCount;
    int32_t baseScore;
    int32_t silverUnit;
    int32_t chairState[kMaxChairs];
    int32_t gamesPlayed;
    int32_t kickTime;
    int32_t zero[7];
};
static_assert(sizeof(TableStartInfo) == 88);
static_assert(offsetof(TableStartInfo, gamesPlayed) == 52);
static_assert(offsetof(TableStartInfo, kickTime) == 14 * 4);

// Result record of the table base.
struct TableResultInfo {
    int32_t endReason;
    int32_t resultFlags;
    int32_t chairCount;
    int32_t gamesPlayed;
    int32_t banker;
    int32_t sides[kMaxChairs];
    int32_t winning;
    int32_t levelChanges[kMaxChairs];
    int32_t baseScore;
    int32_t silverUnit;
    int32_t scoreBefore[kMaxChairs];
    int32_t silverBefore[kMaxChairs];
    int32_t scoreChange[kMaxChairs];
    int32_t silverChange[kMaxChairs];
    int32_t fee[kMaxChairs];
    int32_t levelAfter[kMaxChairs];
    char title[kMaxChairs][16];
    int32_t nextSilverUnit;
    int32_t absentMask;
    int32_t zero[2];
};
static_assert(sizeof(TableResultInfo) == 432);
static_assert(offsetof(TableResultInfo, winning) == 13 * 4);
static_assert(offsetof(TableResultInfo, baseScore) == 22 * 4);
static_assert(offsetof(TableResultInfo, scoreChange) == 40 * 4);
static_assert(offsetof(TableResultInfo, silverChange) == 48 * 4);
static_assert(offsetof(TableResultInfo, title) == 72 * 4);
static_assert(offsetof(TableResultInfo, nextSilverUnit) == 104 * 4);
static_assert(offsetof(TableResultInfo, absentMask) == 105 * 4);

// Result record of the card table: the base result, then the card part that
// the level and point rules fill. Two of its words are read by the table.
struct CardResultInfo {
    TableResultInfo base;
    int32_t card[55];
};
static_assert(sizeof(CardResultInfo) == 652);
constexpr int kCardResultCyclesWord = 152;
constexpr int kCardResultNextBankerWord = 161;

// One play of a trick.
struct PlayRecord {
    int32_t type;
    int32_t kind;  // comparison kind
    int32_t key;
    int32_t count;
    int32_t cards[kPlayCards];  // -1 padded
};
static_assert(sizeof(PlayRecord) == 272);

// Card states of a CardRecord.
constexpr int CARD_NOT_DEALT = 0;
constexpr int CARD_IN_HAND = 1;
constexpr int CARD_IN_TRICK = 2;
constexpr int CARD_PLAYED = 3;
constexpr int CARD_TAKEN = 4;
constexpr int CARD_IN_BOTTOM = 9;

struct CardRecord {
    int32_t code;
    int32_t kind;
    int32_t suit;
    int32_t value;
    int32_t state;
    int32_t owner;     // chair, -1 none
    int32_t position;  // deal position when shuffled, 0 when dealt, running number when buried
    int32_t count;     // in chair copies: the owner's number of cards, for a card in a hand
};
static_assert(sizeof(CardRecord) == 32);
static_assert(offsetof(CardRecord, state) == 16);
static_assert(offsetof(CardRecord, owner) == 20);

struct ChairBlock {
    int32_t zero0;
    int32_t operateTime;  // s
    int32_t secondsUsed;
    int32_t cardsHeld;  // in chair copies
    int32_t awayPlays;  // plays made while away or under automatic play
    int32_t pointCardCount;
    int32_t points;
    int32_t pointCards[kPointCards];  // -1 for none
    int32_t chairValue;               // only in the copy for that chair
    int32_t zero56[4];
};
static_assert(sizeof(ChairBlock) == 240);
static_assert(offsetof(ChairBlock, pointCardCount) == 20);
static_assert(offsetof(ChairBlock, points) == 24);
static_assert(offsetof(ChairBlock, pointCards) == 28);
static_assert(offsetof(ChairBlock, chairValue) == 220);

// One entry of a level-title map.
struct TitleEntry {
    int32_t level;
    char text[32];
};
static_assert(sizeof(TitleEntry) == 36);

// One entry of a user list. The made-up fields follow the user id in the
// order they are drawn; the name closes the entry.
struct UserListEntry {
    int32_t userId;
    int32_t flag;  // set with probability 10/100 for a made-up player
    int32_t bit;
    int32_t number107;  // below 107
    int32_t number10to100;
    int32_t number187;  // below 187
    int32_t score;
    int32_t silver;
    int32_t level;
    int32_t words[12];
    char name[52];
};
static_assert(sizeof(UserListEntry) == 136);
static_assert(offsetof(UserListEntry, name) == 84);

// End and leave records: a header, then one line per chair.
struct EndRecordHeader {
    int32_t chairCount;
    int32_t tableId;
    int32_t value;
    int32_t word3;
    int32_t flags;  // 0x1 a non-silver player, 0x2 silver limit; 0x100 leaver, 0x200 leave flag
    int32_t word5;
    int32_t resetTick;
    int32_t words7[2];
};
static_assert(sizeof(EndRecordHeader) == 36);

// A player's result line (BuildPlayerResults).
struct EndRecordLine {
    int32_t userId;
    int32_t tableId;
    int32_t baseFactor;
    int32_t chair;
    int32_t value;
    int32_t baseScore;
    int32_t silverUnit;
    int32_t scoreBefore;
    int32_t silverBefore;
    int32_t minutes;
    int32_t seconds;
    int32_t one;
    int32_t zero12;
    int32_t won;
    int32_t lost;
    int32_t drawn;
    int32_t scoreChange;
    int32_t silverChange;
    int32_t levelAfter;
    char title[16];
    int32_t fee;
    int32_t words24[5];
};
static_assert(sizeof(EndRecordLine) == 116);
static_assert(offsetof(EndRecordLine, title) == 19 * 4);
static_assert(offsetof(EndRecordLine, fee) == 23 * 4);

// A leaver's line (SettleLeaver) shares the size of a result line.
struct LeaverLine {
    int32_t userId;
    int32_t chair;
    int32_t gamesPlayed;
    int32_t penaltyWord;
    int32_t baseScore;
    int32_t silverUnit;
    int32_t score;
    int32_t silver;
    int32_t scoreChange;
    int32_t silverChange;
    int32_t fee;
    int32_t levelAfter;
    char title[16];
    int32_t minutes;
    int32_t seconds;
    int32_t words18[11];
};
static_assert(sizeof(LeaverLine) == sizeof(EndRecordLine));
static_assert(offsetof(LeaverLine, title) == 12 * 4);

struct TrumpCallMessage {
    int32_t userId;
    int32_t roomId;
    int32_t tableNumber;
    int32_t chair;
    int32_t card;
    int32_t suit;  // 4 for jokers
    int32_t value;
    int32_t count;     // 0: the chair declares that it does not call
    int32_t lastWord;  // a second card or -1
    int32_t checked[2];
    int32_t unused;
};
static_assert(sizeof(TrumpCallMessage) == 48);

struct DealCallMessage {
    int32_t words0[3];
    int32_t chair;
    int32_t suit;
    int32_t count;  // 1 to 4
    int32_t value;
    int32_t words7[3];
};
static_assert(sizeof(DealCallMessage) == 40);

struct BidMessage {
    int32_t words0[3];
    int32_t chair;
    int32_t pass;  // non-zero: the chair passes
    int32_t value;
    int32_t words6[4];
};
static_assert(sizeof(BidMessage) == 40);

// Header of the game's table record, and the whole deal record.
struct TrvkRecordHeader {
    char gameId[32];
    int32_t gamesPlayed;
    int32_t silverUnit;
    int32_t baseScore;
    int32_t silverGame;   // every player has first flag 0x4
    int32_t allFlag4000;  // every player has first flag 0x4000
    int32_t banker;
    int32_t turnChair;
    int32_t status;
    int32_t firstPlayWait;  // s
    int32_t constant90;
    int32_t constant3;
    int32_t cardCount;  // cards in `cards`
    int32_t targetLevel;
    int32_t options;
    int32_t auctionWait;
    int32_t bottomWait;
    int32_t autoPlayWait;
    int32_t topBid;
    int32_t bottomBid;
    int32_t trumpSuit;
    int32_t trumpRank;
    int32_t callWait;
    int32_t turnSecondsLeft;  // table record only
    int32_t zero31[3];
    int32_t cards[kHandCards];
    int32_t chairRanks[kMaxChairs];
};
using TrvkDealInfo = TrvkRecordHeader;
static_assert(sizeof(TrvkDealInfo) == 384);

struct TrvkTableInfo {
    TrvkRecordHeader header;
    int32_t trickChairs[kMaxChairs];
    PlayRecord plays[kTrvkChairs];
    int32_t zero376[272];
    int32_t leadKey;
    int32_t dealtCount;
    int32_t recordedTrumpSuit;
    int32_t recordedTrumpRank;
    int32_t chairState[kMaxChairs];
    int32_t playsInTrick;
    int32_t trickPoints;
    int32_t trickWinner;
    CardRecord cards[kTrvkCards];
    int32_t lastCallChair;
    int32_t lastCallCard;
    int32_t lastCallCount;
    int32_t trickPointCards[kPointCards];
    int32_t trickPointCount;
    int32_t caughtPointCards[kPointCards];  // by chairs other than the banker
    int32_t caughtPointCount;
    int32_t scoreHistory[kTrvkChairs][kHistoryGames];
    int32_t scoreTotals[kTrvkChairs];
    int32_t defendersWonLastTrick;
    int32_t handStateAfterPlay[kTrvkChairs];
    int32_t wholeHandFlags[kTrvkChairs];
    int32_t zero2625[4];
    ChairBlock chairBlocks[kTrvkChairs];
    int32_t zero2869[4];
};
static_assert(sizeof(TrvkTableInfo) == 11492);
// Offsets the client reads by byte.
static_assert(offsetof(TrvkTableInfo, header.status) == 60);
static_assert(offsetof(TrvkTableInfo, header.trumpSuit) == 108);
static_assert(offsetof(TrvkTableInfo, header.trumpRank) == 112);
static_assert(offsetof(TrvkTableInfo, header.callWait) == 116);
static_assert(offsetof(TrvkTableInfo, header.turnSecondsLeft) == 120);
static_assert(offsetof(TrvkTableInfo, header.cards) == 136);
static_assert(offsetof(TrvkTableInfo, header.chairRanks) == 352);
static_assert(offsetof(TrvkTableInfo, trickChairs) == 384);
static_assert(offsetof(TrvkTableInfo, leadKey) == 2592);
static_assert(offsetof(TrvkTableInfo, recordedTrumpSuit) == 2600);
static_assert(offsetof(TrvkTableInfo, chairState) == 2608);
static_assert(offsetof(TrvkTableInfo, cards) == 2652);
static_assert(offsetof(TrvkTableInfo, lastCallChair) == 9564);
static_assert(offsetof(TrvkTableInfo, trickPointCards) == 9576);
static_assert(offsetof(TrvkTableInfo, trickPointCount) == 9768);
static_assert(offsetof(TrvkTableInfo, scoreHistory) == 9968);
static_assert(offsetof(TrvkTableInfo, scoreTotals) == 10448);
static_assert(offsetof(TrvkTableInfo, wholeHandFlags) == 10484);
static_assert(offsetof(TrvkTableInfo, chairBlocks) == 10516);

struct TrvkStartInfo {
    TableStartInfo base;
    int32_t scoreHistory[kMaxChairs][kHistoryGames];
    int32_t scoreTotals[kMaxChairs];
    int32_t zero270[4];
};
static_assert(sizeof(TrvkStartInfo) == 1096);
static_assert(offsetof(TrvkStartInfo, scoreHistory) == 88);
static_assert(offsetof(TrvkStartInfo, scoreTotals) == 1048);

struct TrvkResultInfo {
    TableResultInfo base;
    int32_t pointsCaught[kTrvkChairs];
    int32_t zero112[4];
    int32_t defenderPoints;
    int32_t defendersWonLastTrick;
    int32_t bottomMultiplier;
    int32_t bottomPoints;
    int32_t completedCycles;
    int32_t ranksAfter[kMaxChairs];
    int32_t nextBanker;
    int32_t nextBaseScore;
    int32_t zero131;
    int32_t five;
    int32_t dealtHands[kTrvkChairs][kHandCards];
    int32_t zero349[2];
    int32_t cancelled;
    int32_t kickTime;  // s
    int32_t zero353[3];
};
static_assert(sizeof(TrvkResultInfo) == 1424);
static_assert(offsetof(TrvkResultInfo, base.scoreChange) == 160);
static_assert(offsetof(TrvkResultInfo, base.silverChange) == 192);
static_assert(offsetof(TrvkResultInfo, defenderPoints) == 464);
static_assert(offsetof(TrvkResultInfo, completedCycles) == 120 * 4);
static_assert(offsetof(TrvkResultInfo, ranksAfter) == 484);
static_assert(offsetof(TrvkResultInfo, nextBanker) == 516);
static_assert(offsetof(TrvkResultInfo, nextBaseScore) == 520);
static_assert(offsetof(TrvkResultInfo, five) == 528);
static_assert(offsetof(TrvkResultInfo, cancelled) == 1404);
static_assert(offsetof(TrvkResultInfo, kickTime) == 352 * 4);

// Zeroes the record and sets the defaults a fresh table shows.
void InitTrvkTableInfo(TrvkTableInfo* record);
