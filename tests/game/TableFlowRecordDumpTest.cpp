// The flow's record dump: a file per change of status, per play (a closed
// trick's own) and per 211160 sent, each with every chair's record, the 211160's own
// dump agreeing with the bytes that went to its chair.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/fixtures/TempDir.h"
#include "tests/game/TableFlowHarness.h"
#include "tools/tableserver/trvk/TrvkRecordDump.h"

namespace {

using testing_support::FlowRun;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TableFlowRecordDumpTest, EachStatusTrickAndTableRecordSentIsDumpedForEveryChair) {
    testing_support::TempDir dumps;
    tableserver::TrvkFlowOptions options = testing_support::ClientOptions(3);
    options.dumpRecordDir = dumps.Path();
    options.botDelayMs = 0;
    FlowRun run(options);
    testing_support::EnterAndStart(run);
    // Away from the table: its chair is played for, so the game runs to its end.
    run.Flow().Leave(testing_support::kClientConnection);
    int hiddenOthers = 0, shownOthers = 0;
    ASSERT_TRUE(run.RunUntil([&] {
        if ((run.Table().GetStatus() & 0x100) != 0 && hiddenOthers + shownOthers == 0) {
            TrvkTableInfo own{};
            run.Table().BuildTableInfo(&own, static_cast<int>(sizeof own), 0, 0);
            for (const CardRecord& c : own.cards) {
                if (c.state == CARD_IN_HAND && c.owner != 0) ++(c.code == -1 ? hiddenOthers : shownOthers);
            }
        }
        return !run.Flow().Summaries().empty();
    }));
    // What the rebuild shows face up: another chair's hand is backs.
    EXPECT_GT(hiddenOthers, 0);
    EXPECT_EQ(shownOthers, 0);

    std::map<std::string, int> reasons;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dumps.Path())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        reasons[name.substr(6, name.size() - 6 - 5)]++;
        const std::string json = ReadAll(path);
        EXPECT_EQ(CountOf(json, "\"cards\":["), 4) << name;
        EXPECT_EQ(json.back(), '\n') << name;
    }
    EXPECT_EQ(reasons["trick"], run.Flow().Summaries()[0].tricks);
    // Every other accepted play too: a client showing plays one at a time
    // finds the record of each.
    EXPECT_EQ(reasons["trick"] + reasons["play"],
              static_cast<int>(run.Find(tableserver::CG_NTF_CARDS_PLAYED).size()));
    EXPECT_GE(reasons["status"], 3);  // the deal, trick play, the end
    EXPECT_GE(reasons["table-info"], 1);

    // The first 211160 went to chair 0 at the enter: its dump holds the bytes sent.
    const std::vector<testing_support::SentMessage> sent = run.Find(tableserver::CG_NTF_TABLE_INFO);
    ASSERT_FALSE(sent.empty());
    TrvkTableInfo record{};
    std::memcpy(&record, sent[0].message.body.data(), std::min(sizeof record, sent[0].message.body.size()));
    const auto first = std::find_if(files.begin(), files.end(), [](const std::filesystem::path& p) {
        return p.filename().string().find("table-info") != std::string::npos;
    });
    ASSERT_NE(first, files.end());
    const std::string json = ReadAll(*first);
    EXPECT_NE(json.find("\"sentTo\":" + std::to_string(sent[0].message.chair)), std::string::npos);
    EXPECT_NE(json.find(tableserver::TableRecordJson(record)), std::string::npos);
}

}  // namespace
