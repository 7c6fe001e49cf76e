/*
 * Checks a queue that passes records to a receiver one at a time. Post copies the payload and
 * sends it at once if the queue is idle, otherwise holds it; after a record goes out the queue
 * stays busy until DispatchNext is called, which sends the next one or makes the queue idle.
 * Delivery comes on a later tick, so the tests call Wait before they look. The receiver owns the
 * payload it is handed and must free it, while copies that never arrive are freed by the engine
 * side.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/MessageQueueObject.h"
#include "tests/engine/tools/ZentrixLabFixture.h"

namespace {

// Takes each record it is handed, keeps what the payload said and frees the
// copy, as the table view does.
class Receiver : public EngineObject {
public:
    struct Got {
        uint32_t time;
        uint32_t code;
        std::string payload;
        // Kept apart from the string, since an empty string alone would not tell a null payload
        // from an empty one.
        bool nullPayload;
        uintptr_t length;
    };
    int OnEvent(const EngineMessage& m) override {
        const auto* bytes = reinterpret_cast<const char*>(m.param1);
        // The bytes go into a string before the free below. A null param1 must not reach the
        // string constructor, but std::free accepts it.
        got.push_back({GetTime(), m.code, bytes != nullptr ? std::string(bytes, m.param2) : std::string(),
                       bytes == nullptr, m.param2});
        std::free(reinterpret_cast<void*>(m.param1));
        return 1;
    }
    std::vector<Got> got;
};

class MessageQueueObjectTest : public WidgetTest {
protected:
    MessageQueueObjectTest() {
        queue_ = rig_.scene->AddObject(std::make_unique<MessageQueueObject>());
        receiver_ = rig_.scene->AddObject(std::make_unique<Receiver>());
        rig_.Wait(10);
    }
    void Post(uint32_t code, const std::string& text) {
        // The poster's buffer is reused at once: the queue must have copied it.
        std::string buffer = text;
        queue_->Post(receiver_->GetId(), code, buffer.data(), buffer.size());
        std::fill(buffer.begin(), buffer.end(), 'x');
    }
    // Also clears the record list, so a payload has to be checked before this is called.
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> codes;
        for (const Receiver::Got& g : receiver_->got) codes.push_back(g.code);
        receiver_->got.clear();
        return codes;
    }

    MessageQueueObject* queue_ = nullptr;
    Receiver* receiver_ = nullptr;
};

TEST_F(MessageQueueObjectTest, OneRecordOutAtATimeEachAtATickOfItsOwn) {
    EXPECT_EQ(queue_->GetTypeId(), 4);
    EXPECT_EQ(queue_->GetBody(), queue_) << "no body";
    Post(1, "first");
    EXPECT_TRUE(receiver_->got.empty()) << "never inside the poster's call";
    Post(2, "second");
    Post(3, "third");
    // Two, not three: the first record has already left the queue although it has not yet arrived.
    EXPECT_EQ(queue_->GetQueuedCount(), 2u);
    rig_.Wait(5);
    ASSERT_EQ(receiver_->got.size(), 1u);
    EXPECT_EQ(receiver_->got[0].payload, "first");
    EXPECT_EQ(Codes(), std::vector<uint32_t>{1});
    rig_.Wait(50);
    EXPECT_TRUE(Codes().empty()) << "held until DispatchNext";

    EXPECT_EQ(queue_->DispatchNext(), 1);
    EXPECT_TRUE(receiver_->got.empty());
    rig_.Wait(5);
    ASSERT_EQ(receiver_->got.size(), 1u);
    EXPECT_EQ(receiver_->got[0].payload, "second");
    EXPECT_EQ(Codes(), std::vector<uint32_t>{2});
    EXPECT_EQ(queue_->DispatchNext(), 1);
    rig_.Wait(5);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{3});
    // The last record has been delivered, but the queue stays busy until the DispatchNext below
    // finds nothing left and returns 0.
    EXPECT_EQ(queue_->IsBusy(), 1);
    EXPECT_EQ(queue_->DispatchNext(), 0);
    EXPECT_EQ(queue_->IsBusy(), 0);
    // Idle again: the next post leaves at once.
    Post(4, "fourth");
    rig_.Wait(5);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{4});
}

TEST_F(MessageQueueObjectTest, EmptyPayloadCarriesNullAndZero) {
    // A length of 0 wins over the non-null pointer, and the post still succeeds.
    EXPECT_EQ(queue_->Post(receiver_->GetId(), 9, "ignored", 0), 1);
    rig_.Wait(5);
    ASSERT_EQ(receiver_->got.size(), 1u);
    EXPECT_TRUE(receiver_->got[0].nullPayload);
    EXPECT_EQ(receiver_->got[0].length, 0u);
}

TEST_F(MessageQueueObjectTest, DispatchNextOnAnIdleEmptyQueueReturnsZeroAndStaysIdle) {
    EXPECT_EQ(queue_->DispatchNext(), 0);
    EXPECT_EQ(queue_->IsBusy(), 0);
    rig_.Wait(20);
    EXPECT_TRUE(receiver_->got.empty());
}

TEST_F(MessageQueueObjectTest, SetBusyHoldsPostsUntilDispatchNext) {
    // Makes the queue busy with no record out, so the post is held just as if one were.
    queue_->SetBusy();
    Post(1, "a");
    rig_.Wait(20);
    EXPECT_TRUE(receiver_->got.empty());
    EXPECT_EQ(queue_->DispatchNext(), 1);
    rig_.Wait(5);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{1});
}

TEST_F(MessageQueueObjectTest, ARecordWhoseReceiverIsGoneBeforeItArrivesIsFreed) {
    // LeakSanitizer checks the copy is freed.
    Post(1, "for nobody");
    EXPECT_EQ(rig_.objects->GetPendingPayloadCount(), 1u);
    // Unregistering before the first tick leaves the sent record without a receiver; its payload
    // must leave the pending count all the same.
    rig_.objects->Unregister(receiver_->GetId());
    rig_.Wait(10);
    EXPECT_EQ(rig_.objects->GetPendingPayloadCount(), 0u);
}

TEST_F(MessageQueueObjectTest, RecordsNeverPassedOnAreFreedWithTheQueue) {
    // LeakSanitizer checks that the held copies go with the object.
    for (uint32_t code = 1; code <= 300; ++code) Post(code, std::string(64, 'p'));
    rig_.Wait(5);
    // Reading the codes also empties the list, so the final check proves that none of the 299 held
    // records was sent while the queue was destroyed.
    EXPECT_EQ(Codes(), std::vector<uint32_t>{1});
    EXPECT_EQ(queue_->GetQueuedCount(), 299u);
    rig_.scene->DestroyObject(queue_, 0);
    rig_.Wait(20);
    EXPECT_TRUE(receiver_->got.empty());
}

}  // namespace
