#pragma once

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// Pieces the CSV and batch dialogs share.
namespace dialogparts {

// The fill actions and field linkings as the lists name them, by their numbers.
inline QStringList FillActionLabels() {
    return {QStringLiteral("No action"), QStringLiteral("Fill form"), QStringLiteral("Fill & submit form")};
}
inline QStringList LinkingLabels() {
    return {QStringLiteral("By field name and field type"), QStringLiteral("By field order number and field type"),
            QStringLiteral("By field ID and field type")};
}
// The ten field types in their usual order.
inline QStringList FieldTypes() {
    return {QStringLiteral("text"),  QStringLiteral("password"), QStringLiteral("checkbox"), QStringLiteral("hidden"),
            QStringLiteral("radio"), QStringLiteral("select"),   QStringLiteral("textarea"), QStringLiteral("submit"),
            QStringLiteral("image"), QStringLiteral("button")};
}

inline QString Stripped(QString text) {
    return text.remove(QLatin1Char('&'));
}

// A label that names a control: the control takes the label's text as its accessible name, and
// the label's mnemonic moves the focus to it.
inline QLabel* LabelFor(const QString& text, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(control);
    control->setAccessibleName(Stripped(text));
    return label;
}

inline QComboBox* DropDown(const QStringList& entries, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(entries);
    return box;
}

} // namespace dialogparts
