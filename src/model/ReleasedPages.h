#pragma once

#include <QByteArray>

// Gives the memory of the part of a large buffer that has been read back to the system while the
// rest is still being read: a forms file becomes forms without the whole file and all its forms
// in memory at once. The released part reads as zero bytes afterwards, so this is only for a
// buffer that the caller owns alone and reads once from start to end; it wipes the rest when it
// is done, as the buffer may hold deciphered text.
class ReleasedPages {
public:
    // Takes the buffer over; a shared one (or one of raw data) is left as it is.
    explicit ReleasedPages(QByteArray&& buffer);
    ~ReleasedPages();
    ReleasedPages(const ReleasedPages&) = delete;
    ReleasedPages& operator=(const ReleasedPages&) = delete;

    const QByteArray& data() const { return m_buffer; }

    // Everything before `position` has been read and will not be read again.
    void releaseBefore(qsizetype position) {
        if (m_owned && position - m_released >= kStep)
            release(position);
    }

private:
    static constexpr qsizetype kStep = qsizetype(1) << 20; // a system call a megabyte read

    void release(qsizetype position);
    // The bytes before the buffer's first page boundary.
    qsizetype headBytes() const;

    QByteArray m_buffer;
    bool m_owned = false;
    qsizetype m_released = 0; // bytes from the start that have gone back (up to a page boundary)
};
