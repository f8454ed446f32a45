#pragma once

#include "CheckedPageDocument.h"

#include <QList>
#include <memory>

// The documents a tab has handed out, for as long as someone holds them: the frames of a page share
// it, so what one of them has queued is carried out before another reads.
class OpenDocuments {
public:
    void add(const std::shared_ptr<CheckedPageDocument>& document) { m_documents.append(document); }

    // Every document but except carries out what it has queued.
    void flush(const CheckedPageDocument* except = nullptr) {
        for (qsizetype i = 0; i < m_documents.size();) {
            const auto document = m_documents[i].lock();
            if (!document) {
                m_documents.removeAt(i);
                continue;
            }
            if (document.get() != except) {
                document->flush();
            }
            ++i;
        }
    }

private:
    QList<std::weak_ptr<CheckedPageDocument>> m_documents;
};
