#pragma once

#include "FormList.h"
#include "Reporter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// How the values of the file find their fields.
enum class CsvLinking : qint32 { ByName = 0, ById = 1, WithoutLinking = 2 };
// Whether the file lists the pairs along a row (keys in the first record, values in the second) or
// down a column (one key and its value per record).
enum class CsvOrientation : qint32 { Horizontal = 0, Vertical = 1 };

// What was read, one key per value (empty keys where the file gave none).
struct CsvUpdatePairs {
    QList<QByteArray> keys;
    QList<QByteArray> values;
};

enum class CsvUpdateReadStatus { Read, CannotOpen, NotReadable };

struct CsvUpdateRead {
    CsvUpdateReadStatus status = CsvUpdateReadStatus::CannotOpen;
    QString detail;
    bool ok() const { return status == CsvUpdateReadStatus::Read; }
};

// Reads the keys and values of the chosen layout from the file, from its start.
CsvUpdateRead ReadUpdatePairs(const QString& path, CsvLinking linking, CsvOrientation orientation,
                              CsvUpdatePairs& pairs);

// Writes one value into a field by the field's type; a value a select field cannot take is
// reported and leaves the field as it was.
void ReceiveCsvValue(FormField& field, const QByteArray& value, qint32 selectFieldsBy, Reporter& reporter);

// Writes the values into the fields: in order without linking, else into every field whose name (or
// id) equals the value's key byte for byte.
void ApplyUpdatePairs(FieldList& fields, const CsvUpdatePairs& pairs, CsvLinking linking, qint32 selectFieldsBy,
                      Reporter& reporter);

// The choices of the update dialog, asked each time the user presses "Update".
class CsvUpdateChoice {
public:
    virtual ~CsvUpdateChoice() = default;
    // The layout to read the file with; false when the user cancels instead.
    virtual bool chooseLayout(CsvLinking& linking, CsvOrientation& orientation) = 0;
    // The pairs read, shown for checking before the question is asked.
    virtual void showPairs(const CsvUpdatePairs& pairs) { Q_UNUSED(pairs); }
};

// The whole update of one form's fields: read the file with the chosen layout, ask for
// confirmation (again with new choices after a No), then apply. True when the values were applied.
// The caller refreshes its view; the forms file is saved by the next operation that saves.
bool UpdateFromCsv(FieldList& fields, const QString& path, CsvUpdateChoice& choice, qint32 selectFieldsBy,
                   Reporter& reporter);
