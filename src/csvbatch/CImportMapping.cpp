/*
 * Builds a small modal form that edits one name and type pair and hands the result back as UTF-8
 * bytes. The constructor fills both widgets from the given values and ties the buttons to accept
 * and reject. The getters read the widgets directly, so a caller should use them only after the
 * dialog was accepted.
 */
#include "CImportMapping.h"

#include "DialogParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace dialogparts;

CImportMapping::CImportMapping(const QByteArray& name, const QByteArray& type, QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Modify"));
    setModal(true);
    m_name = new QLineEdit(QString::fromUtf8(name), this);
    QStringList types = FieldTypes();
    types.sort(); // the list is sorted
    m_type = DropDown(types, this);
    // findText gives -1 for a type missing from the list, which leaves nothing selected.
    m_type->setCurrentIndex(m_type->findText(QString::fromUtf8(type)));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Enter on OK even while Cancel has the focus.
    m_cancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelFor(QStringLiteral("Change field &name to"), m_name, this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(LabelFor(QStringLiteral("Change field &type to"), m_type, this), 1, 0);
    grid->addWidget(m_type, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_name->setFocus();
}

QByteArray CImportMapping::fieldName() const {
    return m_name->text().toUtf8();
}

QByteArray CImportMapping::fieldType() const {
    return m_type->currentText().toUtf8();
}
