#pragma once
// The table record as each chair would get it, written as JSON for the
// tests that compare a rebuilt client with the record it was sent: one file
// per moment (a change of status, a play, a closed trick, a 211160 sent), numbered
// in order, DIR/NNNNN-<reason>.json.
#include <string>

#include "rules/TrvkRecords.h"

class CTrvkTable;

namespace tableserver {

// One chair's record as a JSON object: the header words the client reads,
// the last call, the chair words and blocks, the trick's and the defenders'
// point cards, the display key of each card shown in a hand, and the 216
// card records as
// [code, state, owner, position, count].
std::string TableRecordJson(const TrvkTableInfo& record);

class TrvkRecordDump {
public:
    // Writes into `dir`, which must exist; nothing is written when it is empty.
    explicit TrvkRecordDump(std::string dir) : dir_(std::move(dir)) {}

    // Every chair's record of the table; `sentTo` the chair a 211160 went to, or -1.
    void Dump(CTrvkTable& table, const char* reason, int sentTo = -1);
    // A dump when the table's status differs from the last one dumped.
    void DumpIfStatusChanged(CTrvkTable& table);
    int Written() const { return count_; }

private:
    std::string dir_;
    int count_ = 0;
    int lastStatus_ = -1;
};

}  // namespace tableserver
