#include "ReleasedPages.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::uintptr_t pageSize() {
    static const std::uintptr_t size = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

ReleasedPages::ReleasedPages(QByteArray&& buffer) : m_buffer(std::move(buffer)) {
    // Only a buffer of our own, and only one of several pages: small files are not worth a call.
    m_owned = m_buffer.isDetached() && m_buffer.size() >= kStep;
}

ReleasedPages::~ReleasedPages() {
    // A buffer shared with others is theirs to wipe.
    if (!m_buffer.isDetached())
        return;
    if (m_owned)
        release(m_buffer.size());
    // What did not go back is wiped: the piece before the first page boundary, which shares its
    // page with the buffer's header, and what is left after the last one.
    char* bytes = m_buffer.data();
    const qsizetype head = m_released > 0 ? std::min(headBytes(), m_buffer.size()) : 0;
    std::memset(bytes, 0, size_t(head));
    const qsizetype tail = std::max(m_released, head);
    std::memset(bytes + tail, 0, size_t(m_buffer.size() - tail));
}

qsizetype ReleasedPages::headBytes() const {
    const auto start = reinterpret_cast<std::uintptr_t>(m_buffer.constData());
    return qsizetype(((start + pageSize() - 1) & ~(pageSize() - 1)) - start);
}

void ReleasedPages::release(qsizetype position) {
    // Whole pages only, from the first page boundary inside the buffer: the header before the bytes
    // and whatever follows them keep their pages.
    const auto start = reinterpret_cast<std::uintptr_t>(m_buffer.constData());
    const std::uintptr_t from = start + std::uintptr_t(std::max(headBytes(), m_released));
    const std::uintptr_t to = (start + std::uintptr_t(position)) & ~(pageSize() - 1);
    if (to <= from)
        return;
    // The bytes stay allocated to the buffer; the system drops their pages and gives zero pages on
    // the next touch. Should it refuse, the memory simply stays in use.
    if (::madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_DONTNEED) == 0)
        m_released = qsizetype(to - start);
}
