/*
 * Turns calls on a page element into requests to its document, each carrying the element's handle
 * and a code for the property or action. Reads return what the document answers, while clicks and
 * writes go through its queue() and report nothing back. No value is kept here, so asking twice
 * makes two requests.
 */
#pragma once

#include "CheckedPageDocument.h"

// One element of a live document, known by its handle; its document answers for it.
class CheckedPageElement : public Element {
public:
    CheckedPageElement(std::shared_ptr<CheckedPageDocument> document, int handle)
        : m_document(std::move(document)), m_handle(handle) {}

    QByteArray id() override { return m_document->readText(m_handle, CheckedPageDocument::Id); }
    QByteArray name() override { return m_document->readText(m_handle, CheckedPageDocument::Name); }
    QByteArray type() override { return m_document->readText(m_handle, CheckedPageDocument::Type); }
    void click() override { m_document->queue(m_handle, CheckedPageDocument::Click); }
    QByteArray value() override { return m_document->readText(m_handle, CheckedPageDocument::Value); }
    void setValue(const QByteArray& value) override {
        m_document->queue(m_handle, CheckedPageDocument::SetValue, PageText(value));
    }
    bool checked() override { return m_document->readNumber(m_handle, CheckedPageDocument::Checked) != 0; }
    void setChecked(bool checked) override {
        // The empty braces fill the text argument so that the number lands in its own; true goes
        // as 1, false as 0.
        m_document->queue(m_handle, CheckedPageDocument::SetChecked, {}, checked ? 1 : 0);
    }
    bool disabled() override { return m_document->readNumber(m_handle, CheckedPageDocument::Disabled) != 0; }
    int length() override { return m_document->readNumber(m_handle, CheckedPageDocument::Length); }
    int selectedIndex() override { return m_document->readNumber(m_handle, CheckedPageDocument::SelectedIndex); }
    void setSelectedIndex(int index) override {
        // The index is passed on unchecked; DocumentFill::setSelection() rejects one below 0 or
        // not below length() first.
        m_document->queue(m_handle, CheckedPageDocument::SetSelectedIndex, {}, index);
    }
    bool optionText(int index, QByteArray* text) override { return m_document->readOption(m_handle, index, text); }

private:
    // Shared ownership keeps the document alive as long as the element; it must not be null, as no
    // method checks it.
    std::shared_ptr<CheckedPageDocument> m_document;
    int m_handle;
};
