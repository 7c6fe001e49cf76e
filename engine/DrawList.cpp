/*
 * Walks the node chain, reading the next pointer before the node goes back to the pool.
 */
#include "engine/DrawList.h"

#include "engine/MemoryPool.h"

DrawList::~DrawList() {
    for (DrawNode* node = first; node != nullptr;) {
        DrawNode* next = node->next;
        if (nodePool != nullptr) nodePool->Free(node);
        node = next;
    }
}
