#pragma once
// The table view's small int-to-int map (a card code, or in the auction a
// chair, to a value): 17 buckets chosen by (key / 16) mod 17, its nodes
// taken from blocks of 10 that live until the map is cleared. Adding a key
// that is present replaces its value.
#include <cstddef>
#include <memory>
#include <vector>

class CardCodeMap {
public:
    static constexpr unsigned kBuckets = 17;
    static constexpr size_t kBlockNodes = 10;

    CardCodeMap() = default;
    CardCodeMap(const CardCodeMap&) = delete;
    CardCodeMap& operator=(const CardCodeMap&) = delete;

    static unsigned Bucket(int key) { return (static_cast<unsigned>(key) / 16u) % kBuckets; }

    void Add(int key, int value);
    bool Has(int key) const { return Find(key) != nullptr; }
    // The key's value, `missing` when it is absent.
    int Get(int key, int missing = 0) const;
    // Frees every node and block.
    void Clear();
    size_t Size() const { return size_; }
    // The keys in one bucket, most recently added first.
    std::vector<int> KeysInBucket(unsigned bucket) const;

private:
    struct Node {
        int key = 0;
        int value = 0;
        Node* next = nullptr;
    };
    Node* Find(int key) const;
    Node* NewNode();

    Node* buckets_[kBuckets] = {};
    std::vector<std::unique_ptr<Node[]>> blocks_;
    size_t usedInBlock_ = kBlockNodes;
    size_t size_ = 0;
};
