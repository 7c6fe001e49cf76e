#include "kpl/KplRecordPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "kpl/KplMessage.h"

namespace {

// Records made on one thread and freed on another, as the socket worker and
// the owner do, in rounds: each live record keeps its own bytes, and the
// blocks the freeing thread gave back are made into records again.
TEST(KplRecordPool, RecordsFreedOnAnotherThreadAreMadeAgainAndNeverShared) {
    constexpr int kRecords = 300;
    std::set<const void*> freed;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<KplMessage>> made;
        std::vector<std::unique_ptr<KplEnvelope>> envelopes;
        int reused = 0;
        std::thread maker([&] {
            for (int i = 0; i < kRecords; ++i) {
                made.push_back(std::make_unique<KplMessage>());
                made.back()->header.messageId = round * kRecords + i;
                envelopes.push_back(std::make_unique<KplEnvelope>());
                envelopes.back()->messageId = -(round * kRecords + i);
                reused += freed.count(made.back().get()) + freed.count(envelopes.back().get());
            }
        });
        maker.join();
        std::set<const void*> live;
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_EQ(made[i]->header.messageId, round * kRecords + i);
            ASSERT_EQ(envelopes[i]->messageId, -(round * kRecords + i));
            live.insert(made[i].get());
            live.insert(envelopes[i].get());
        }
        EXPECT_EQ(live.size(), 2u * kRecords);
#if !defined(__SANITIZE_ADDRESS__)
        if (round > 0) { EXPECT_GT(reused, 0); }
#endif
        freed = live;
        std::thread owner([&] {
            made.clear();
            envelopes.clear();
        });
        owner.join();
    }
}

TEST(KplRecordPool, RefusesMoreThanABlock) {
    EXPECT_THROW((void)kpl_pool::Allocate(kpl_pool::kBlockBytes + 1), std::bad_alloc);
    void* block = kpl_pool::Allocate(kpl_pool::kBlockBytes);
    ASSERT_NE(block, nullptr);
    kpl_pool::Free(block);
    kpl_pool::Free(nullptr);
}

}  // namespace
