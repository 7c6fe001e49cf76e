/*
 * Turns table records into JSON text and writes them to numbered files. Dump asks the table for a
 * record per chair, passes each through TableRecordJson and joins the objects into one file.
 * DumpIfStatusChanged compares with the status Dump stored last, so a dump made for another reason
 * also counts as having shown that status.
 */
#include "tools/tableserver/trvk/TrvkRecordDump.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "rules/CardCodes.h"
#include "rules/TrvkTable.h"

namespace tableserver {

namespace {

template <class T>
void WriteList(std::ostringstream& out, const T* values, int n) {
    out << '[';
    for (int i = 0; i < n; ++i) out << (i != 0 ? "," : "") << values[i];
    out << ']';
}

}  // namespace

std::string TableRecordJson(const TrvkTableInfo& r) {
    std::ostringstream out;
    const TrvkRecordHeader& h = r.header;
    out << "{\"status\":" << h.status << ",\"banker\":" << h.banker << ",\"turnChair\":" << h.turnChair
        << ",\"turnSecondsLeft\":" << h.turnSecondsLeft << ",\"firstPlayWait\":" << h.firstPlayWait
        << ",\"callWait\":" << h.callWait
        << ",\"gamesPlayed\":" << h.gamesPlayed << ",\"options\":" << h.options << ",\"trumpRank\":" << h.trumpRank
        << ",\"trumpSuit\":" << r.recordedTrumpSuit << ",\"lastCall\":{\"chair\":" << r.lastCallChair
        << ",\"card\":" << r.lastCallCard << ",\"count\":" << r.lastCallCount << "},\"playsInTrick\":" << r.playsInTrick
        << ",\"trickChairs\":";
    WriteList(out, r.trickChairs, kTrvkChairs);
    out << ",\"chairState\":";
    WriteList(out, r.chairState, kTrvkChairs);
    out << ",\"trickPointCards\":";
    // The clamp holds the record's own count to 0 to kPointCards, so a negative or oversized one
    // cannot drive the loop out of that range.
    WriteList(out, r.trickPointCards, std::clamp(r.trickPointCount, 0, kPointCards));
    out << ",\"trickPoints\":" << r.trickPoints << ",\"caughtPointCards\":";
    WriteList(out, r.caughtPointCards, std::clamp(r.caughtPointCount, 0, kPointCards));
    out << ",\"chairBlocks\":[";
    for (int c = 0; c < kTrvkChairs; ++c) {
        const ChairBlock& b = r.chairBlocks[c];
        out << (c != 0 ? "," : "") << "{\"points\":" << b.points << ",\"pointCards\":";
        WriteList(out, b.pointCards, std::clamp(b.pointCardCount, 0, kPointCards));
        out << '}';
    }
    // The rules' display key of each card the record shows in a hand, by
    // the record's trump: the order a client's hand is sorted by.
    out << "],\"displayKeys\":[";
    // The comma hangs on a flag and not on the index, since skipped cards would otherwise leave a
    // stray comma in front.
    bool first = true;
    for (const CardRecord& c : r.cards) {
        // Codes outside 0 to kTrvkCards - 1 are dropped before the key is looked up.
        if (c.state != CARD_IN_HAND || c.code < 0 || c.code >= kTrvkCards) continue;
        int code = c.code, rank = h.trumpRank, suit = r.recordedTrumpSuit;
        out << (first ? "" : ",") << '[' << code << ',' << GetCardDisplayKey(&code, &rank, &suit) << ']';
        first = false;
    }
    // Unlike the keys, this list skips nothing, so a card's place in it is its index in the
    // record.
    out << "],\"cards\":[";
    for (int i = 0; i < kTrvkCards; ++i) {
        const CardRecord& c = r.cards[i];
        out << (i != 0 ? "," : "") << '[' << c.code << ',' << c.state << ',' << c.owner << ',' << c.position << ','
            << c.count << ']';
    }
    out << "]}";
    return out.str();
}

void TrvkRecordDump::Dump(CTrvkTable& table, const char* reason, int sentTo) {
    if (dir_.empty()) return;
    lastStatus_ = table.GetStatus();
    std::ostringstream json;
    json << "{\"reason\":\"" << reason << "\",\"sentTo\":" << sentTo << ",\"status\":" << table.GetStatus()
         << ",\"chairs\":[";
    for (int chair = 0; chair < kTrvkChairs; ++chair) {
        // A fresh zeroed record per chair keeps one chair's view from carrying over into the next.
        TrvkTableInfo record{};
        table.BuildTableInfo(&record, static_cast<int>(sizeof record), chair, 0);
        json << (chair != 0 ? "," : "") << TableRecordJson(record);
    }
    json << "]}\n";
    char name[64];
    // The counter is raised before use, so the first file of a status change is
    // /00001-status.json; a longer name is cut at 63 characters.
    std::snprintf(name, sizeof name, "/%05d-%s.json", ++count_, reason);
    // The temporary stream closes at the end of the statement, so the file is written out before
    // the game goes on.
    std::ofstream(dir_ + name, std::ios::binary | std::ios::trunc) << json.str();
}

void TrvkRecordDump::DumpIfStatusChanged(CTrvkTable& table) {
    if (table.GetStatus() != lastStatus_) Dump(table, "status");
}

}  // namespace tableserver
