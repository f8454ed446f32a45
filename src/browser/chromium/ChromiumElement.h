/*
 * Forwards the calls on an element to its document, passing the handle and, for most of them, a
 * constant that says which property or action is meant. Reads return what the document answers,
 * while clicks and changes are handed to its queue() and give no result back to the caller.
 */
#pragma once

#include "ChromiumDocument.h"

// One element of a live document, known by its handle; its document answers for it.
class ChromiumElement : public Element {
public:
    ChromiumElement(std::shared_ptr<ChromiumDocument> document, int handle)
        : m_document(std::move(document)), m_handle(handle) {}

    QByteArray id() override { return m_document->readText(m_handle, ChromiumDocument::Id); }
    QByteArray name() override { return m_document->readText(m_handle, ChromiumDocument::Name); }
    QByteArray type() override { return m_document->readText(m_handle, ChromiumDocument::Type); }
    void click() override { m_document->queue(m_handle, ChromiumDocument::Click); }
    QByteArray value() override { return m_document->readText(m_handle, ChromiumDocument::Value); }
    void setValue(const QByteArray& value) override {
        m_document->queue(m_handle, ChromiumDocument::SetValue, QString::fromUtf8(value));
    }
    // The document answers with a number, so any value but 0 counts as checked.
    bool checked() override { return m_document->readNumber(m_handle, ChromiumDocument::Checked) != 0; }
    void setChecked(bool checked) override {
        // The state travels as the number, 1 or 0, so the text argument before it stays empty.
        m_document->queue(m_handle, ChromiumDocument::SetChecked, {}, checked ? 1 : 0);
    }
    bool disabled() override { return m_document->readNumber(m_handle, ChromiumDocument::Disabled) != 0; }
    int length() override { return m_document->readNumber(m_handle, ChromiumDocument::Length); }
    int selectedIndex() override { return m_document->readNumber(m_handle, ChromiumDocument::SelectedIndex); }
    void setSelectedIndex(int index) override {
        m_document->queue(m_handle, ChromiumDocument::SetSelectedIndex, {}, index);
    }
    bool optionText(int index, QByteArray* text) override { return m_document->readOption(m_handle, index, text); }

private:
    // Shared ownership keeps the document alive as long as an element still refers to it.
    std::shared_ptr<ChromiumDocument> m_document;
    int m_handle;
};
