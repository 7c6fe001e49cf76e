/*
 * Turns player data into the texts and the position of the detail board, by computation alone and
 * with no state kept between calls. A match card is a byte block filled either from a message body
 * or piece by piece from a table player's record; both use the same offsets, so ReadMatchCard
 * serves either. The fields it returns feed MatchCardTexts, while a lobby record goes straight to
 * UserRecordTexts. Both give lists of lines at fixed board pixels, and BoardCentreAt works out
 * separately where the board goes.
 */
#include "frame/ui/PlayerPanelCard.h"

#include <algorithm>
#include <cstring>

#include "frame/PlatformUtils.h"
#include "frame/TextFormat.h"

namespace {

// The offset must leave four bytes before the card's end, as there is no check here.
int32_t CardWord(const MatchPlayerCard& card, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, card.data() + offset, sizeof value);
    return value;
}

// Card offset, record offset and byte count of each piece the card takes
// from the table-state player record.
struct CardPiece {
    size_t card;
    size_t record;
    size_t bytes;
};
// ReadMatchCard depends on these card offsets, so change both together. This match's wins, for
// example, are read at card byte 116, which is 12 into the last piece and so record byte 196. Card
// bytes 100 to 103 and 136 to 159 belong to no piece and stay zero.
constexpr CardPiece kCardPieces[] = {
    {0, 0, 16},     // user id and three words carried unread
    {16, 16, 4},    // character
    {20, 20, 32},   // user name
    {52, 52, 16},   // nickname
    {68, 96, 4},    // rank level (the record's match seat value)
    {72, 100, 4},   // rank points
    {76, 264, 4},   // points for the next rank level
    {80, 108, 20},  // total wins, losses, draws and two words carried unread
    {104, 184, 32}, // eight words, this match's wins, losses and draws among them
};

// Size and weight keep the defaults of BoardText, 12 and 400, and the text starts at (x, y).
BoardText Text(int x, int y, uint32_t colour, std::string text) {
    BoardText t;
    t.x = x;
    t.y = y;
    t.colour = colour;
    t.text = std::move(text);
    return t;
}

BoardText Name(int x, int y, std::string name) {
    BoardText t = Text(x, y, kBoardNameColour, std::move(name));
    t.isCentred = true;
    t.size = 14;
    t.weight = 700;
    return t;
}

// The parameters are 64-bit so that three large int counts are widened before they are added and
// the sum cannot overflow.
long long GamesOf(long long wins, long long losses, long long draws) { return wins + losses + draws; }

}  // namespace

MatchPlayerCard MatchCardFromBody(const uint8_t* body, size_t length) {
    MatchPlayerCard card{};
    // A null body leaves the card all zero. A body of 20 bytes gives the user id and character,
    // with an empty name and zero counts.
    if (body != nullptr) std::memcpy(card.data(), body, std::min(length, kMatchCardBytes));
    return card;
}

MatchPlayerCard MatchCardFromTablePlayer(const TablePlayerRecord& player) {
    MatchPlayerCard card{};
    const auto* record = reinterpret_cast<const uint8_t*>(&player);
    // The pieces reach up to byte 268 of the record, so TablePlayerRecord must stay at least that
    // long and keep its layout.
    for (const CardPiece& piece : kCardPieces) std::memcpy(card.data() + piece.card, record + piece.record, piece.bytes);
    return card;
}

// Numbers are passed on as they are, without a range check; a pushed card can hold any rank level
// or character, and the drawing side has to cope with one that has no picture.
MatchCardFields ReadMatchCard(const MatchPlayerCard& card) {
    MatchCardFields f;
    f.userId = CardWord(card, 0);
    f.character = CardWord(card, 16);
    f.userName = RecordText(reinterpret_cast<const char*>(card.data() + 20), 32);
    f.rankLevel = CardWord(card, 68);
    f.rankPoints = CardWord(card, 72);
    f.nextRankPoints = CardWord(card, 76);
    f.wins = CardWord(card, 80);
    f.losses = CardWord(card, 84);
    f.draws = CardWord(card, 88);
    f.matchWins = CardWord(card, 116);
    f.matchLosses = CardWord(card, 120);
    f.matchDraws = CardWord(card, 124);
    return f;
}

std::string RecordUserName(const UserRecord& user) { return RecordText(user.userName, sizeof user.userName); }
std::string RecordNickname(const UserRecord& user) { return RecordText(user.nickname, sizeof user.nickname); }
std::string RecordLevelTitle(const UserRecord& user) { return RecordText(user.levelTitle, sizeof user.levelTitle); }

std::string RateText(int part, long long total, const char* whenNone) {
    // Avoids dividing by zero and lets the caller choose the text. Otherwise 1 of 3 gives
    // "33.33%"; the product is taken in double, so a large count does not overflow.
    if (total == 0) return whenNone;
    return FormatText("%.2f%%", static_cast<double>(part) * 100.0 / static_cast<double>(total));
}

std::vector<BoardText> MatchCardTexts(const MatchCardFields& card) {
    std::vector<BoardText> texts;
    texts.push_back(Name(190, 45, card.userName));
    // An empty value leaves the label alone on its line, as for the rank, whose picture is drawn
    // at that spot.
    const auto row = [&texts](int y, const char* label, std::string value) {
        texts.push_back(Text(155, y, kBoardTextColour, label));
        if (!value.empty()) texts.push_back(Text(205, y, kBoardTextColour, std::move(value)));
    };
    row(70, "段位", "");
    row(100, "段位分", FormatText("%d/%d", card.rankPoints, card.nextRankPoints));
    row(130, "赢", FormatText("%d", card.wins));
    row(150, "输", FormatText("%d", card.losses));
    row(170, "和", FormatText("%d", card.draws));
    // Draws count as games: 2 wins, 1 loss and 1 draw give 50.00%. With no games the rate reads
    // "100%".
    row(190, "胜率", RateText(card.wins, GamesOf(card.wins, card.losses, card.draws), "100%"));
    // The colours are written in decimal, 0xFF as "<c=255>", because the board's run drawing
    // parses them in base 10. Being COLORREFs, 0xFF is red and 0xFF00 green.
    row(220, "本场",
        FormatText("<c=%d>%d胜<c=%d>%d负<c=%d>%d平", 0xFF, card.matchWins, 0xFF00, card.matchLosses, 0x1CE1FE,
                   card.matchDraws));
    return texts;
}

std::vector<BoardText> UserRecordTexts(const UserRecord& user, bool isSilverRoom) {
    std::vector<BoardText> texts;
    texts.push_back(Name(195, 46, RecordUserName(user)));
    const long long games = GamesOf(user.gamesWon, user.gamesLost, user.gamesDrawn);
    const std::string silver = FormatText("   银 子 ： %d 两", user.silver);
    const std::string wealth = "财富等级 ： " + GetWealthTitle(user.silver);
    const std::string score = FormatText("   积 分 ： %d", user.score);
    const std::string level = "   级 别 ： " + RecordLevelTitle(user);
    // The references choose among the four strings above without copying them. The first two
    // places get the brighter colour, so a silver room shows silver and wealth there and another
    // room score and level.
    const std::string& first = isSilverRoom ? silver : score;
    const std::string& second = isSilverRoom ? wealth : level;
    const std::string& third = isSilverRoom ? score : silver;
    const std::string& fourth = isSilverRoom ? level : wealth;
    texts.push_back(Text(145, 70, kBoardFirstRowsColour, first));
    texts.push_back(Text(145, 88, kBoardFirstRowsColour, second));
    texts.push_back(Text(145, 106, kBoardTextColour, third));
    texts.push_back(Text(145, 124, kBoardTextColour, fourth));
    texts.push_back(Text(145, 142, kBoardTextColour, FormatText("   经 验 ： %d", user.experienceMinutes)));
    // Measured against finished games, won, lost or drawn, so it can pass 100% when disconnects
    // outnumber them. With no games it reads "0.00%", while the win rate below reads "100%".
    texts.push_back(Text(145, 160, kBoardTextColour, "断 线 率 ： " + RateText(user.disconnectCount, games, "0.00%")));
    texts.push_back(Text(145, 178, kBoardTextColour, FormatText("   网 速 ： %d", user.networkSpeed)));
    texts.push_back(Text(145, 196, kBoardTextColour, FormatText("   赢 局 ： %d", user.gamesWon)));
    texts.push_back(Text(145, 214, kBoardTextColour, FormatText("   输 局 ： %d", user.gamesLost)));
    texts.push_back(Text(145, 232, kBoardTextColour, FormatText("   和 局 ： %d", user.gamesDrawn)));
    texts.push_back(Text(145, 250, kBoardTextColour, "   胜 率 ： " + RateText(user.gamesWon, games, "100%")));
    return texts;
}

BoardPoint BoardCentreAt(const Rect& mainGame, int boardWidth, int boardHeight, int margin, int x, int y) {
    const int l = mainGame.left, t = mainGame.top;
    const int w = mainGame.right - mainGame.left, h = mainGame.bottom - mainGame.top;
    BoardPoint centre;
    // A press right of the middle opens the board to its left, otherwise to its right; the
    // vertical rule is alike. On an 800 x 600 table at the origin, with a 300 x 320 board and
    // margin 20, a press at (700, 100) gives the centre (550, 260), which no limit changes.
    centre.x = x > l + w / 2 ? x - boardWidth / 2 : x + boardWidth / 2;
    centre.y = y > t + h / 2 ? y - boardHeight / 2 : y + boardHeight / 2;
    centre.y = std::min(centre.y, t + h - boardHeight / 2 - margin);
    // Applied after the bottom limit so that the top wins when the table is too low for both: at
    // height 300 the bottom rule gives 120, then this one 180, keeping the name line in view.
    centre.y = std::max(centre.y, t + boardHeight / 2 + margin);
    centre.x = std::max(centre.x, l + boardWidth / 2 + margin);
    return centre;
}
