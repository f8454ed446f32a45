/*
 * Makes and frees the storage behind a text: short bytes go into the object itself, longer ones
 * into a counted heap block.
 */
#include "CompactText.h"

#include <cstdlib>
#include <new>

// Overwrites m_bytes without releasing a block held before, so it may only run on an object that
// holds none.
void CompactText::assign(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    if (n <= kInlineLimit) {
        if (n > 0)
            std::memcpy(m_bytes, bytes.data(), size_t(n));
        setInlineSize(n);
        return;
    }
    void* memory = std::malloc(offsetof(Block, data) + size_t(n) + 1);
    if (!memory)
        throw std::bad_alloc();
    Block* b = new (memory) Block;
    b->ref.store(1, std::memory_order_relaxed);
    b->size = n;
    std::memcpy(b->data, bytes.data(), size_t(n));
    b->data[n] = '\0';
    std::memcpy(m_bytes, &b, sizeof b);
    m_bytes[kTagByte] = kHeapTag;
}

void CompactText::release() noexcept {
    Block* b = block();
    if (b && b->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        std::free(b);
    }
}
