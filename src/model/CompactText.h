#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <atomic>
#include <cstring>

// A byte string in 16 bytes, for the texts of the forms: a list of many forms holds millions of
// them, mostly short. Up to kInlineLimit bytes live in the object itself; a longer text lives in
// one heap block that copies share (counted, never changed in place: a change makes a new block).
// The bytes are kept as they are, zero bytes included, and are always followed by a zero byte.
class CompactText {
public:
    static constexpr qsizetype kInlineLimit = 15;

    CompactText() noexcept { setInlineSize(0); }
    CompactText(QByteArrayView bytes) { assign(bytes); }
    CompactText(const QByteArray& bytes) { assign(QByteArrayView(bytes)); }
    CompactText(const char* text) { assign(QByteArrayView(text, text ? qsizetype(std::strlen(text)) : 0)); }
    CompactText(const CompactText& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        if (Block* b = block())
            b->ref.fetch_add(1, std::memory_order_relaxed);
    }
    CompactText(CompactText&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.setInlineSize(0);
    }
    CompactText& operator=(const CompactText& other) noexcept {
        if (this != &other) {
            CompactText copy(other);
            swap(copy);
        }
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.setInlineSize(0);
        }
        return *this;
    }
    CompactText& operator=(QByteArrayView bytes) {
        CompactText made(bytes);
        swap(made);
        return *this;
    }
    CompactText& operator=(const QByteArray& bytes) { return *this = QByteArrayView(bytes); }
    CompactText& operator=(const char* text) { return *this = CompactText(text); }
    ~CompactText() { release(); }

    void swap(CompactText& other) noexcept {
        char held[sizeof m_bytes];
        std::memcpy(held, m_bytes, sizeof m_bytes);
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        std::memcpy(other.m_bytes, held, sizeof m_bytes);
    }

    qsizetype size() const noexcept {
        const Block* b = block();
        return b ? b->size : kInlineLimit - m_bytes[kTagByte];
    }
    bool isEmpty() const noexcept { return size() == 0; }
    const char* constData() const noexcept {
        const Block* b = block();
        return b ? b->data : m_bytes;
    }
    QByteArrayView view() const noexcept { return QByteArrayView(constData(), size()); }
    QByteArray toByteArray() const { return QByteArray(constData(), size()); }
    // For the callers that need a QByteArray of their own.
    operator QByteArray() const { return toByteArray(); }
    void clear() noexcept {
        release();
        setInlineSize(0);
    }
    // Whether the text sits in the object itself (no heap block).
    bool isInline() const noexcept { return block() == nullptr; }

    friend bool operator==(const CompactText& a, const CompactText& b) noexcept {
        if (a.block() && a.block() == b.block())
            return true;
        return a.view() == b.view();
    }
    friend bool operator==(const CompactText& a, const QByteArray& b) noexcept { return a.view() == QByteArrayView(b); }
    friend bool operator==(const QByteArray& a, const CompactText& b) noexcept { return b == a; }
    friend bool operator==(const CompactText& a, const char* b) noexcept { return a.view() == QByteArrayView(b); }
    friend bool operator==(const char* a, const CompactText& b) noexcept { return b == a; }
    friend bool operator<(const CompactText& a, const CompactText& b) noexcept {
        return a.view().compare(b.view()) < 0;
    }
    friend size_t qHash(const CompactText& text, size_t seed = 0) noexcept { return qHash(text.view(), seed); }

private:
    struct Block {
        std::atomic<qint32> ref;
        qsizetype size;
        char data[1]; // size bytes and a zero byte
    };

    // The last byte: kInlineLimit minus the inline size, so that a text of exactly kInlineLimit
    // bytes ends in the zero byte it needs; kHeapTag marks a heap block, whose address sits in
    // the first bytes.
    static constexpr int kTagByte = 15;
    static constexpr char kHeapTag = char(0x80);

    Block* block() const noexcept {
        if (m_bytes[kTagByte] != kHeapTag)
            return nullptr;
        Block* b;
        std::memcpy(&b, m_bytes, sizeof b);
        return b;
    }
    void setInlineSize(qsizetype n) noexcept {
        m_bytes[n] = '\0';
        m_bytes[kTagByte] = char(kInlineLimit - n);
    }
    void assign(QByteArrayView bytes);
    void release() noexcept;

    alignas(8) char m_bytes[16];
};

static_assert(sizeof(CompactText) == 16);
