#pragma once
// What the player detail board shows, as plain values: the 160-byte match
// player card (from a pushed match notice or built from the table state's
// player record), the texts drawn for a card and for a lobby user record,
// and where the board opens beside the cursor. No engine object here, so the
// rules are checked without a screen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Rect.h"
#include "frame/LobbyRecords.h"
#include "frame/UserRecords.h"

inline constexpr size_t kMatchCardBytes = 160;
using MatchPlayerCard = std::array<uint8_t, kMatchCardBytes>;

// A pushed card of any length: a zero-padded copy of at most 160 bytes, so
// every field of it can be read and nothing past the body is.
MatchPlayerCard MatchCardFromBody(const uint8_t* body, size_t length);
// The card built from a table-state player record (the whole card zeroed
// first; the words carried unread are copied as they are).
MatchPlayerCard MatchCardFromTablePlayer(const TablePlayerRecord& player);

// The fields of a card the board reads; the name is bounded by its 32-byte
// field whether or not it holds a NUL.
struct MatchCardFields {
    int userId = 0;
    int character = 0;
    std::string userName;
    int rankLevel = 0;
    int rankPoints = 0;
    int nextRankPoints = 0;
    int wins = 0;
    int losses = 0;
    int draws = 0;
    int matchWins = 0;
    int matchLosses = 0;
    int matchDraws = 0;
};
MatchCardFields ReadMatchCard(const MatchPlayerCard& card);

// Texts of a user record bounded by their fields (name 32, nickname 16,
// level title 16), whether or not the field holds its NUL.
std::string RecordUserName(const UserRecord& user);
std::string RecordNickname(const UserRecord& user);
std::string RecordLevelTitle(const UserRecord& user);

// "%.2f%%" of part x 100 / total, or `whenNone` when the total is 0.
std::string RateText(int part, long long total, const char* whenNone);

// One text of the board, in board pixels. Centred texts are centred on
// (x, y); the others start there.
struct BoardText {
    int x = 0;
    int y = 0;
    bool isCentred = false;
    int size = 12;
    int weight = 400;
    uint32_t colour = 0;  // COLORREF
    std::string text;
};
inline constexpr uint32_t kBoardNameColour = 0x38D8E6;
inline constexpr uint32_t kBoardFirstRowsColour = 0x5BE8D6;
inline constexpr uint32_t kBoardTextColour = 0xCDECD1;

// The match card's texts (the rank picture is drawn beside them).
std::vector<BoardText> MatchCardTexts(const MatchCardFields& card);
// The lobby record's texts; a silver room puts the silver rows first.
std::vector<BoardText> UserRecordTexts(const UserRecord& user, bool isSilverRoom);

// The board's centre for a press at (x, y) on the main game rectangle: the
// board opens towards the middle of the table, then is kept `margin` pixels
// off the top, the bottom and the left edge (none at the right).
struct BoardPoint {
    int x = 0;
    int y = 0;
};
BoardPoint BoardCentreAt(const Rect& mainGame, int boardWidth, int boardHeight, int margin, int x, int y);
