#pragma once

#include "ChromiumDocument.h"

// One element of a live document, served from its document's snapshot.
class ChromiumElement : public Element {
public:
    ChromiumElement(std::shared_ptr<ChromiumDocument> document, int list, int index, ElementTag tag)
        : m_document(std::move(document)), m_list(list), m_index(index), m_tag(tag) {}

    QByteArray id() override;
    QByteArray name() override;
    QByteArray type() override;
    void click() override { m_document->queue(m_list, m_index, ChromiumDocument::Click); }
    QByteArray value() override;
    void setValue(const QByteArray& value) override;
    bool checked() override;
    void setChecked(bool checked) override;
    int length() override;
    int selectedIndex() override;
    void setSelectedIndex(int index) override;
    bool optionText(int index, QByteArray* text) override;

private:
    const ChromiumDocument::ElementState* read() { return m_document->state(m_list, m_index, true); }
    // Id, name and type say which element this is; they are taken from the snapshot.
    const ChromiumDocument::ElementState* identity() { return m_document->state(m_list, m_index, false); }

    std::shared_ptr<ChromiumDocument> m_document;
    int m_list;
    int m_index;
    ElementTag m_tag;
};
