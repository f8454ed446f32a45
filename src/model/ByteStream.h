#pragma once

#include "CompactText.h"
#include "ReleasedPages.h"

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>

// Reads the little-endian records of the program's binary files from a whole file in memory.
// Every read checks that the bytes it needs remain; after the first failed read the reader stays
// failed and every further read yields zero, so a parser can read on and check ok() once.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& data) : m_data(data) {}
    // A reader that gives the memory of what it has read back to the system as it goes, for a
    // buffer that nothing reads again (the whole file, while the forms are made from it).
    ByteReader(const QByteArray& data, ReleasedPages* consumed) : m_data(data), m_consumed(consumed) {}

    bool ok() const { return m_ok; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    void fail() { m_ok = false; }

    bool skip(qsizetype n) {
        if (!need(n))
            return false;
        m_pos += n;
        return true;
    }
    QByteArray bytes(qsizetype n) {
        if (!need(n))
            return {};
        QByteArray out = m_data.mid(m_pos, n);
        advance(n);
        return out;
    }
    CompactText text(qsizetype n) {
        if (!need(n))
            return {};
        CompactText out(QByteArrayView(m_data.constData() + m_pos, n));
        advance(n);
        return out;
    }
    quint32 u32() {
        if (!need(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
        advance(4);
        return v;
    }
    qint32 i32() { return qint32(u32()); }
    bool byte() {
        if (!need(1))
            return false;
        return m_data.at(m_pos++) != 0;
    }
    // A 32-bit byte count followed by the bytes.
    QByteArray string() {
        const quint32 n = u32();
        return m_ok ? bytes(qsizetype(n)) : QByteArray();
    }
    CompactText compactString() {
        const quint32 n = u32();
        return m_ok ? text(qsizetype(n)) : CompactText();
    }
    // A count of records that each take at least minRecordBytes: a count the rest of the file
    // cannot hold fails here, before anything is allocated for it.
    quint32 count(qsizetype minRecordBytes) {
        const quint32 n = u32();
        if (m_ok && minRecordBytes > 0 && qsizetype(n) > remaining() / minRecordBytes)
            m_ok = false;
        return m_ok ? n : 0;
    }

private:
    bool need(qsizetype n) {
        if (!m_ok || n < 0 || n > remaining())
            m_ok = false;
        return m_ok;
    }
    void advance(qsizetype n) {
        m_pos += n;
        if (m_consumed)
            m_consumed->releaseBefore(m_pos);
    }

    const QByteArray& m_data;
    ReleasedPages* m_consumed = nullptr;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// Writes the records into one buffer: reserve() the exact size first and no write reallocates.
// Given a sink, it hands the bytes on in pieces instead, so that a large file is never held whole;
// once the sink refuses a piece, the rest is not handed on.
class ByteWriter {
public:
    using Sink = std::function<bool(QByteArrayView)>;

    ByteWriter() = default;
    ByteWriter(Sink sink, qsizetype pieceBytes) : m_sink(std::move(sink)) { m_data.resize(pieceBytes); }

    void reserve(qsizetype bytes) {
        if (bytes > m_data.size())
            m_data.resize(bytes);
    }
    void u32(quint32 v) { qToLittleEndian(v, place(4)); }
    void i32(qint32 v) { u32(quint32(v)); }
    void byte(bool v) { *place(1) = v ? '\1' : '\0'; }
    void raw(QByteArrayView bytes) {
        if (!bytes.isEmpty())
            std::memcpy(place(bytes.size()), bytes.data(), size_t(bytes.size()));
    }
    void string(QByteArrayView s) {
        u32(quint32(s.size()));
        raw(s);
    }
    void string(const QByteArray& s) { string(QByteArrayView(s)); }
    void string(const char* s) { string(QByteArrayView(s)); }
    void string(const CompactText& s) { string(s.view()); }
    // The bytes written so far (without a sink).
    const QByteArray& data() {
        m_data.truncate(m_size);
        return m_data;
    }
    // Hands on what is left (with a sink); whether the sink took every piece.
    bool finish() {
        handOn();
        return m_sinkTookAll;
    }

private:
    void handOn() {
        if (m_sinkTookAll && m_size > 0)
            m_sinkTookAll = m_sink(QByteArrayView(m_data.constData(), m_size));
        m_size = 0;
    }
    char* place(qsizetype n) {
        if (m_sink && m_size + n > m_data.size())
            handOn();
        if (m_size + n > m_data.size())
            m_data.resize(std::max(2 * m_data.size(), m_size + n));
        char* at = m_data.data() + m_size;
        m_size += n;
        return at;
    }

    QByteArray m_data; // its size is the room made; m_size of it is written
    qsizetype m_size = 0;
    Sink m_sink;
    bool m_sinkTookAll = true;
};
