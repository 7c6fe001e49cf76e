/*
 * Writes the trace and the capture of a table's traffic and reads a capture back. A message's id
 * picks a list of byte offsets, and the trace line is built from the words found there, so the two
 * sides of a message need no shared struct here. Sent feeds both streams, Received and Replied the
 * trace alone, and a stream that was not set is skipped. ReadCapture undoes what Sent writes and
 * tells whether the bytes ended on a record boundary.
 */
#include "tools/tableserver/trvk/TrvkFlowOutputs.h"

#include <cstring>
#include <ostream>

#include "tools/tableserver/trvk/TrvkMessages.h"

namespace tableserver {

namespace {

// The offset counts bytes from the start of the body: 12 is the chair of a body that starts with a
// SeatAddress, after three words of 4 bytes.
struct Field {
    const char* name;
    size_t offset;
};

int32_t WordAt(const uint8_t* body, size_t size, size_t offset) {
    int32_t value = 0;
    // A word that would reach past the end reads as 0, and memcpy is used because the body need
    // not be aligned.
    if (offset + 4 <= size) std::memcpy(&value, body + offset, 4);
    return value;
}

std::vector<Field> FieldsOf(int32_t id) {
    switch (id) {
        case REQ_START: return {{"chair", 12}};
        case CG_REQ_BID:
        case CG_NTF_AUCTION_BID: return {{"chair", 12}, {"pass", 16}, {"value", 20}};
        case CG_NTF_AUCTION_OVER:
        case CG_NTF_BOTTOM_BURIED: return {{"banker", 0}};
        case CG_NTF_TRUMP_SET: return {{"banker", 4}, {"card", 8}, {"suit", 12}, {"value", 16}, {"count", 20}};
        case CG_REQ_THROW:
        case CG_NTF_CARDS_PLAYED:
        case CG_NTF_CARDS_PLAYED_B:
            return {{"chair", 12}, {"closed", 20}, {"next", 28}, {"points", 32}, {"clock", 76}, {"n", 108}};
        case TRVK_MSG_DEAL_CALL: return {{"chair", 12}, {"suit", 16}, {"count", 20}, {"rank", 24}, {"kind", 28}};
        case TRVK_MSG_TRUMP_TURNED: return {{"banker", 0}, {"caller", 4}, {"suit", 8}, {"count", 12}, {"by", 24}};
        case CG_NTF_GAME_START:
        case CG_NTF_TABLE_INFO: return {{"banker", 52}, {"turn", 56}, {"status", 60}};
        case CG_NTF_GAME_RESULT: return {{"defenders", 464}, {"nextBanker", 516}};
        case NTF_PLAYER_ENTER_TABLE: return {{"user", 0}, {"chair", 16}};
        case CG_REQ_GAME_DATA:
        case CG_NTF_GAME_DATA: return {{"chair", 20}};
        case CG_REQ_VIEW_CARDS_ANSWER: return {{"chair", 12}, {"asker", 16}, {"allow", 20}};
        default: return {};
    }
}

std::string IdText(int32_t id, const uint8_t* body, size_t size) {
    std::string text = std::to_string(id);
    // The game-data ids carry several messages, told apart by the sub-id at byte 8 of the header;
    // a body under 12 bytes shows "/0".
    if (id == CG_REQ_GAME_DATA || id == CG_NTF_GAME_DATA) text += "/" + std::to_string(WordAt(body, size, 8));
    return text;
}

}  // namespace

std::string TraceFields(int32_t id, const uint8_t* body, size_t size, bool withChair) {
    std::string text;
    for (const Field& f : FieldsOf(id)) {
        // A word the body is too short for is left out, not shown as the 0 that WordAt would give.
        if (f.offset + 4 > size || (!withChair && std::strcmp(f.name, "chair") == 0)) continue;
        text += " ";
        text += f.name;
        text += "=" + std::to_string(WordAt(body, size, f.offset));
    }
    return text;
}

void FlowOutputs::Received(int chair, int32_t id, const uint8_t* body, size_t size) {
    if (!trace_) return;
    *trace_ << "C>S " << IdText(id, body, size) << " chair=" << chair << " len=" << size
            << TraceFields(id, body, size, false) << "\n";
}

void FlowOutputs::Replied(int chair, int32_t id, int32_t result, size_t size) {
    if (!trace_) return;
    *trace_ << "S>C reply " << id << " chair=" << chair << " result=" << result << " len=" << size << "\n";
}

void FlowOutputs::Sent(int chair, int32_t id, const uint8_t* body, size_t size) {
    if (trace_) {
        *trace_ << "S>C " << IdText(id, body, size)
                << " to=" << (chair < 0 ? std::string("all") : std::to_string(chair)) << " len=" << size
                << TraceFields(id, body, size, true) << "\n";
    }
    // A message to every chair (-1) reaches the captured chair as well.
    if (capture_ && (chair < 0 || chair == captureChair_)) {
        const uint32_t head[2] = {static_cast<uint32_t>(id), static_cast<uint32_t>(size)};
        capture_->write(reinterpret_cast<const char*>(head), sizeof(head));
        capture_->write(reinterpret_cast<const char*>(body), static_cast<std::streamsize>(size));
    }
}

std::vector<CapturedMessage> ReadCapture(const std::string& bytes, bool* complete, size_t maxBody) {
    std::vector<CapturedMessage> messages;
    size_t at = 0;
    *complete = true;
    while (at < bytes.size()) {
        uint32_t head[2];
        // A cut head leaves `at` short of the end, which the test after the loop reports.
        if (bytes.size() - at < sizeof(head)) break;
        std::memcpy(head, bytes.data() + at, sizeof(head));
        at += sizeof(head);
        // The length is compared with the bytes left instead of being added to `at`, so a huge one
        // cannot wrap round. With 12 bytes left, a length of 40 ends the reading here.
        if (head[1] > maxBody || bytes.size() - at < head[1]) {
            *complete = false;
            return messages;
        }
        const auto* body = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        messages.push_back({static_cast<int32_t>(head[0]), std::vector<uint8_t>(body, body + head[1])});
        at += head[1];
    }
    if (at != bytes.size()) *complete = false;
    return messages;
}

}  // namespace tableserver
