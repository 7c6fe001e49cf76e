#include "rules/ServerSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Paths.h"
#include "rules/TrvkTable.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fixtures/rules/GameTable.h"
#include "tests/fixtures/rules/ScopedCardCallbacks.h"

namespace {

using testing_support::MakeGameTable;
using testing_support::OpenStart;
using testing_support::ScopedGameCardCallbacks;
using testing_support::ScopedManualClock;
using testing_support::ScopedProgramDir;
using testing_support::SeatFour;

class ScopedProgramFileName {
public:
    explicit ScopedProgramFileName(const std::string& name) { platform::SetProgramFileNameOverride(name); }
    ~ScopedProgramFileName() { platform::SetProgramFileNameOverride(""); }
};

struct Settings {
    int auctionWait, callWait, bottomWait, autoPlayWait, firstPlayWait, otherPlayWait;
    int operateTime, rank, maxAuction, baseScore, turnLimitMs, resultKickTime;
};

class ServerSettingsTest : public ::testing::Test {
protected:
    ServerSettingsTest() { clock->SetTickCountMs(5000); }

    Settings Dealt(int tableId) {
        auto table = MakeGameTable(tableId);
        table->SeedRandom(1);
        Settings s{};
        s.rank = table->GetTrumpRank();
        SeatFour(*table);
        int failed = 0;
        EXPECT_EQ(table->StartGame(&failed, OpenStart()), START_OK);
        s.auctionWait = table->GetAuctionWait();
        s.callWait = table->GetCallWait();
        s.bottomWait = table->GetBottomWait();
        s.autoPlayWait = table->GetAutoPlayWait();
        s.firstPlayWait = table->GetFirstPlayWait();
        s.otherPlayWait = table->GetOtherPlayWait();
        s.operateTime = table->GetChairBlock(3)->operateTime;
        s.maxAuction = table->GetMaxAuction();
        s.baseScore = table->ReadBaseScoreSetting();
        s.turnLimitMs = table->GetTurnLimitMs();
        std::vector<int32_t> result(356, 0);
        table->BuildResultInfo(result.data(), 1424, 0);
        s.resultKickTime = result[352];
        return s;
    }

    ScopedManualClock clock;
    ScopedProgramDir programDir;
    ScopedGameCardCallbacks callbacks;
};

void ExpectSettings(const Settings& actual, const Settings& expected) {
    EXPECT_EQ(actual.auctionWait, expected.auctionWait);
    EXPECT_EQ(actual.callWait, expected.callWait);
    EXPECT_EQ(actual.bottomWait, expected.bottomWait);
    EXPECT_EQ(actual.autoPlayWait, expected.autoPlayWait);
    EXPECT_EQ(actual.firstPlayWait, expected.firstPlayWait);
    EXPECT_EQ(actual.otherPlayWait, expected.otherPlayWait);
    EXPECT_EQ(actual.operateTime, expected.operateTime);
    EXPECT_EQ(actual.rank, expected.rank);
    EXPECT_EQ(actual.maxAuction, expected.maxAuction);
    EXPECT_EQ(actual.baseScore, expected.baseScore);
    EXPECT_EQ(actual.turnLimitMs, expected.turnLimitMs);
    EXPECT_EQ(actual.resultKickTime, expected.resultKickTime);
}

TEST_F(ServerSettingsTest, WithoutFilesEveryDefault) {
    ExpectSettings(Dealt(-1), {30, 25, 40, 2, 30, 30, 30, 2, 5, 0, 28000, 120});
    ScopedProgramFileName name("trvk");
    EXPECT_EQ(ReadKickTime(), 120);
    EXPECT_EQ(MakeGameTable()->GetKickTime(), 120);
}

TEST_F(ServerSettingsTest, EachTableReadsItsOwnEntries) {
    // The file's name and its sections differ in letter case from the
    // names the table asks for.
    programDir.Dir().Write("trvksvr.INI",
                           "[GameSet]\r\nMaxAuction=7\r\nrank=5\r\n"
                           "[auctionwait]\r\n-1=11\r\n12=21\r\n"
                           "[CALLWAIT]\r\n-1=12\r\n12=22\r\n"
                           "[BottomWait]\r\n-1=13\r\n12=23\r\n"
                           "[entrustwait]\r\n-1=3\r\n12=4\r\n"
                           "[FirstThrowTime]\r\n-1=14\r\n12=24\r\n"
                           "[otherthrowtime]\r\n-1=15\r\n12=25\r\n"
                           "[OperateTime]\r\n-1=16\r\n12=26\r\n"
                           "[BaseScore]\r\n-1=17\r\n12=27\r\n"
                           "[soloalone]\r\nResultKickTime=66\r\n");
    // The bottom wait of the file stands at every deal.
    ExpectSettings(Dealt(-1), {11, 12, 13, 3, 14, 15, 16, 5, 7, 17, 15000, 66});
    ExpectSettings(Dealt(12), {21, 22, 23, 4, 24, 25, 26, 5, 7, 27, 25000, 66});
    ExpectSettings(Dealt(5), {30, 25, 40, 2, 30, 30, 30, 5, 7, 0, 28000, 66});
}

TEST_F(ServerSettingsTest, KickTimeFileIsNamedAfterFourLettersOfTheProgram) {
    ScopedProgramFileName name("ab.exe");
    programDir.Dir().Write("ab.esvr.ini", "[SoloAlone]\nKickTime=77\n");
    programDir.Dir().Write("ab.exesvr.ini", "[SoloAlone]\nKickTime=88\n");
    EXPECT_EQ(ReadKickTime(), 77);
    auto table = MakeGameTable();
    EXPECT_EQ(table->GetKickTime(), 77);
    std::vector<int32_t> start(274, 0);
    ASSERT_EQ(table->BuildStartInfo(start.data(), 1096), 1096);
    EXPECT_EQ(start[14], 77);
}

TEST_F(ServerSettingsTest, SplitFieldsInPlace) {
    struct Case {
        int most;
        std::vector<std::string> fields;
        const char* rest;
    } cases[] = {
        {60, {"12", "40", "7"}, nullptr},
        {2, {"12", "40"}, "7"},
        {3, {"12", "40", "7"}, nullptr},
        {1, {"12"}, "40|7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        char text[] = "12|40|7";
        std::vector<char*> fields(c.most, nullptr);
        char* rest = reinterpret_cast<char*>(1);
        ASSERT_EQ(SplitFields(text, fields.data(), c.most, &rest), static_cast<int>(c.fields.size()));
        for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(fields[i], c.fields[i]);
        if (c.rest) {
            ASSERT_NE(rest, nullptr);
            EXPECT_STREQ(rest, c.rest);
        } else {
            EXPECT_EQ(rest, nullptr);
        }
    }
    char* fields[4];
    char* rest = nullptr;
    EXPECT_EQ(SplitFields(nullptr, fields, 4, &rest), 0);
    char single[] = "5";
    EXPECT_EQ(SplitFields(single, fields, 4, &rest), 1);
    EXPECT_STREQ(fields[0], "5");
}

}  // namespace
