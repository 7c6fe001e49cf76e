/*
 * Chains nodes in buckets and hands them out of fixed-size blocks, so a node's address stays put
 * while the map grows. Add, Get and Has all look a key up through Find; Clear drops the chains and
 * the blocks together.
 */
#include "cardgame/ui/CardCodeMap.h"

void CardCodeMap::Add(int key, int value) {
    if (Node* node = Find(key)) {
        node->value = value;
        return;
    }
    Node* node = NewNode();
    node->key = key;
    node->value = value;
    // Key 272 gives 272 / 16 = 17 and 17 mod 17 = 0, so it shares bucket 0 with keys 0 to 15.
    Node*& head = buckets_[Bucket(key)];
    node->next = head;
    head = node;
    ++size_;
}

int CardCodeMap::Get(int key, int missing) const {
    const Node* node = Find(key);
    return node != nullptr ? node->value : missing;
}

void CardCodeMap::Clear() {
    for (Node*& head : buckets_) head = nullptr;
    blocks_.clear();
    // A full count with no blocks makes the next NewNode allocate; 0 here would send it to back()
    // of an empty vector.
    usedInBlock_ = kBlockNodes;
    size_ = 0;
}

std::vector<int> CardCodeMap::KeysInBucket(unsigned bucket) const {
    std::vector<int> keys;
    if (bucket >= kBuckets) return keys;
    for (const Node* node = buckets_[bucket]; node != nullptr; node = node->next) keys.push_back(node->key);
    return keys;
}

CardCodeMap::Node* CardCodeMap::Find(int key) const {
    for (Node* node = buckets_[Bucket(key)]; node != nullptr; node = node->next) {
        if (node->key == key) return node;
    }
    return nullptr;
}

CardCodeMap::Node* CardCodeMap::NewNode() {
    if (usedInBlock_ == kBlockNodes) {
        blocks_.push_back(std::make_unique<Node[]>(kBlockNodes));
        usedInBlock_ = 0;
    }
    return &blocks_.back()[usedInBlock_++];
}
