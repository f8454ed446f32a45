#include "CWindowSavedNewItem.h"

#include <QFormLayout>
#include <QLabel>

CWindowSavedNewItem::CWindowSavedNewItem(const FormList& forms, int formIndex, QWidget* parent)
    : CPage(10101 + formIndex, QSize(450, 500), parent), m_forms(forms), m_formIndex(formIndex) {
    auto* layout = new QFormLayout(this);
    m_name = new QLabel(this);
    m_title = new QLabel(this);
    m_url = new QLabel(this);
    m_fields = new QLabel(this);
    for (QLabel* label : {m_name, m_title, m_url, m_fields}) {
        label->setTextFormat(Qt::PlainText); // page texts are data, never markup
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    layout->addRow(QStringLiteral("Form name"), m_name);
    layout->addRow(QStringLiteral("Form title"), m_title);
    layout->addRow(QStringLiteral("Form url"), m_url);
    layout->addRow(QStringLiteral("Fields"), m_fields);
    ReloadFromForms();
}

void CWindowSavedNewItem::setFormIndex(int formIndex) {
    m_formIndex = formIndex;
    setPageNumber(10101 + formIndex);
}

void CWindowSavedNewItem::ReloadFromForms() {
    CPage::resetChanges();
    if (m_formIndex < 0 || m_formIndex >= m_forms.count())
        return;
    const FormRecord& form = m_forms.at(m_formIndex);
    m_name->setText(QString::fromUtf8(form.name));
    m_title->setText(QString::fromUtf8(form.title));
    m_url->setText(QString::fromUtf8(form.url));
    m_fields->setText(QString::number(form.fields.size()));
}

void CWindowSavedNewItem::resetChanges() {
    ReloadFromForms();
}

QString CWindowSavedNewItem::shownName() const {
    return m_name->text();
}
