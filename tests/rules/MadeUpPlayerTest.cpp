/*
 * Checks the names and user-list fields that CTableBase makes up for players. MakeUpPlayerName
 * depends on the chair alone, and MakeUpPlayer puts that name and random numbers into one entry.
 * OnUserList and OnUserEntry must then show the same made-up numbers for the same chair.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rules/TableBase.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"

namespace {

using testing_support::MakePlayer;
using testing_support::ScopedManualClock;

TEST(MadeUpPlayer, NamesByChairInGbk) {
    CTableBase table(1, 0, 1, 4, 0, 0, 0);
#ifndef TRVK_UTF8_LITERALS
    // "游戏玩家" then "【甲】" in GBK.
    EXPECT_EQ(table.MakeUpPlayerName(0), std::string("\xd3\xce\xcf\xb7\xcd\xe6\xbc\xd2\xa1\xbe\xbc\xd7\xa1\xbf"));
#endif
    EXPECT_EQ(table.MakeUpPlayerName(7), std::string("游戏玩家") + "【辛】");
    // Chair 7 is the last with a mark of its own; a chair beyond it or below 0 gets the bare name.
    EXPECT_EQ(table.MakeUpPlayerName(8), std::string("游戏玩家"));
    EXPECT_EQ(table.MakeUpPlayerName(-1), std::string("游戏玩家"));
}

TEST(MadeUpPlayer, FieldsStayInTheirRangesAndComeBackForTheSameChair) {
    ScopedManualClock clock;
    CTableBase table(1, 0, 1, 4, 0, 0, 0);
    // A fixed seed makes the 2000 draws, and so the flag count checked below, repeatable.
    table.SeedRandom(77);
    for (int c = 0; c < 4; ++c) table.AddPlayer(MakePlayer(40 + c, c));
    int flagged = 0;
    for (int i = 0; i < 2000; ++i) {
        UserListEntry entry{};
        entry.userId = 99;
        table.MakeUpPlayer(2, &entry);
        ASSERT_EQ(entry.userId, 99);
        ASSERT_GE(entry.number107, 0);
        ASSERT_LT(entry.number107, 107);
        ASSERT_GE(entry.number10to100, 10);
        ASSERT_LE(entry.number10to100, 100);
        ASSERT_LT(entry.number187, 187);
        if (entry.bit)
            ASSERT_GE(entry.number187, 1);
        else
            ASSERT_NE(entry.number187, 1);
        ASSERT_EQ(entry.score, 1000);
        ASSERT_EQ(entry.silver, 100);
        ASSERT_EQ(entry.level, ScoreLevel(100, 1));
        ASSERT_EQ(std::string(entry.name), table.MakeUpPlayerName(2));
        flagged += entry.flag;
    }
    // The bounds allow 5 to 16 percent of the 2000 entries to be flagged.
    EXPECT_GT(flagged, 100);
    EXPECT_LT(flagged, 320);

    UserListEntry list[4] = {};
    for (int c = 0; c < 4; ++c) list[c].userId = 40 + c;
    std::strcpy(list[0].name, "me");
    table.OnUserList(0, list, 4);
    EXPECT_STREQ(list[0].name, "me");  // the viewer's own entry stays
    EXPECT_EQ(std::string(list[3].name), table.MakeUpPlayerName(3));
    UserListEntry again{};
    // The entry is blank, so equal numbers can only come from the chair, not from a user id.
    table.OnUserEntry(3, &again);
    EXPECT_EQ(again.number107, list[3].number107);
    EXPECT_EQ(again.number10to100, list[3].number10to100);
    EXPECT_EQ(again.number187, list[3].number187);
}

}  // namespace
