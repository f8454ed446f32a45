#pragma once

#include <QByteArray>

// The fixed texts a capture writes into fields and the fill and submit read back.
namespace FieldValue {
inline const QByteArray Checked = QByteArrayLiteral("checked");
inline const QByteArray Unchecked = QByteArrayLiteral("unchecked");
inline const QByteArray NotSelected = QByteArrayLiteral("not selected");
inline const QByteArray Selected = QByteArrayLiteral("selected");
} // namespace FieldValue

// Element and field types the algorithms tell apart.
namespace FieldType {
inline const QByteArray Text = QByteArrayLiteral("text");
inline const QByteArray Password = QByteArrayLiteral("password");
inline const QByteArray Hidden = QByteArrayLiteral("hidden");
inline const QByteArray CheckBox = QByteArrayLiteral("checkbox");
inline const QByteArray Radio = QByteArrayLiteral("radio");
inline const QByteArray Submit = QByteArrayLiteral("submit");
inline const QByteArray Image = QByteArrayLiteral("image");
inline const QByteArray Button = QByteArrayLiteral("button");
inline const QByteArray Select = QByteArrayLiteral("select");
inline const QByteArray TextArea = QByteArrayLiteral("textarea");
} // namespace FieldType
