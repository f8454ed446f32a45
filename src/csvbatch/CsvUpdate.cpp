/*
 * Fills the fields of one form from a CSV file in two stages, reading key and value pairs and then
 * writing them. UpdateFromCsv repeats choosing a layout, reading and confirming, and touches no
 * field until the user says yes. ApplyUpdatePairs then finds the fields for each value, and
 * ReceiveCsvValue turns the value into what the field's type stores. A file that cannot be read
 * ends the update, while a value that a select field refuses is reported and the rest go on.
 */
#include "CsvUpdate.h"

#include "CsvReader.h"
#include "CsvText.h"
#include "TextRules.h"

#include <QFile>
#include <QHash>

CsvUpdateRead ReadUpdatePairs(const QString& path, CsvLinking linking, CsvOrientation orientation,
                              CsvUpdatePairs& pairs) {
    pairs = {};
    CsvUpdateRead result;
    QFile file(path);
    // The status starts as CannotOpen, so only the detail has to be set here.
    if (!file.open(QIODevice::ReadOnly)) {
        result.detail = file.errorString();
        return result;
    }
    CsvReader reader(file);
    const bool linked = linking != CsvLinking::WithoutLinking;
    QList<QByteArray> cells;
    if (orientation == CsvOrientation::Horizontal) {
        // With linking the first record holds the keys and the second the values; without it the
        // first record is already the values, and later ones are not read.
        if (linked && reader.ReadCsvRecord(cells)) {
            for (const QByteArray& key : cells)
                pairs.keys.append(TrimWhiteSpace(key));
        }
        if (reader.ReadCsvRecord(cells))
            pairs.values = cells;
    } else {
        while (reader.ReadCsvRecord(cells)) {
            if (cells.isEmpty())
                continue;
            if (linked) {
                // A key whose value cell is missing ("city," or "city") pairs with an empty value, so
                // that the values after it still meet their own keys.
                pairs.keys.append(TrimWhiteSpace(cells.at(0)));
                pairs.values.append(cells.size() > 1 ? cells.at(1) : QByteArray());
            } else {
                pairs.values.append(cells.at(0));
            }
        }
    }
    // The error may come after good records, so what was collected is dropped rather than handed
    // over as a partial set.
    if (reader.error() != CsvReadError::None) {
        pairs = {};
        result.status = CsvUpdateReadStatus::NotReadable;
        result.detail = reader.errorString();
        return result;
    }
    // Pads the keys so that each value has one: two keys and three values give a third, empty key.
    // Surplus keys stay and are passed over when applying.
    while (pairs.keys.size() < pairs.values.size())
        pairs.keys.append(QByteArray());
    result.status = CsvUpdateReadStatus::Read;
    return result;
}

void ReceiveCsvValue(FormField& field, const QByteArray& value, qint32 selectFieldsBy, Reporter& reporter) {
    const QString name = QString::fromUtf8(field.name);
    // Nonzero selectFieldsBy picks the option by its text, zero by its number.
    if (field.type == "select" && selectFieldsBy != 0) {
        // With no options to check against, the text is kept as it is and -1 stands for no
        // position.
        if (field.options.isEmpty()) {
            field.value = value;
            field.valueNumber = -1;
            return;
        }
        const qsizetype p = field.options.indexOf(value);
        if (p < 0) {
            reporter.attention(
                QStringLiteral("There is no '%1' value in the '%2' field").arg(QString::fromUtf8(value), name));
            return;
        }
        field.value = value;
        field.valueNumber = qint32(p);
        return;
    }
    if (field.type == "select") {
        const int n = LeadingNumber(value);
        if (field.options.isEmpty()) {
            if (n > 0) {
                field.value.clear();
                field.valueNumber = n - 1;
            } else {
                reporter.attention(
                    QStringLiteral("Incorrect number('%1') of option for the '%2' field").arg(n).arg(name));
            }
            return;
        }
        // The file counts options from 1, valueNumber from 0: with four options, 3 takes
        // options.at(2) and stores 2, while 5 is refused.
        if (n >= 1 && n <= field.options.size()) {
            field.value = field.options.at(n - 1);
            field.valueNumber = n - 1;
        } else {
            reporter.attention(QStringLiteral("There is no option N %1 in the '%2' field").arg(n).arg(name));
        }
        return;
    }
    if (field.type == "checkbox") {
        field.value = (value == "0" || value == "unchecked") ? QByteArray("unchecked") : QByteArray("checked");
        return;
    }
    field.value = value;
}

void ApplyUpdatePairs(FieldList& fields, const CsvUpdatePairs& pairs, CsvLinking linking, qint32 selectFieldsBy,
                      Reporter& reporter) {
    if (linking == CsvLinking::WithoutLinking) {
        const qsizetype n = std::min(fields.size(), pairs.values.size());
        for (qsizetype i = 0; i < n; ++i)
            ReceiveCsvValue(fields[i], pairs.values.at(i), selectFieldsBy, reporter);
        return;
    }
    // Fields by name (or id), each key's fields in list order.
    QHash<QByteArray, QList<qsizetype>> byKey;
    for (qsizetype i = 0; i < fields.size(); ++i)
        byKey[linking == CsvLinking::ById ? fields.at(i).id : fields.at(i).name].append(i);
    // Pairs go in file order, so when a key occurs twice the later value is written after the
    // earlier one. A key with no field is skipped without a report.
    for (qsizetype k = 0; k < pairs.values.size(); ++k) {
        const auto it = byKey.constFind(pairs.keys.value(k));
        if (it == byKey.constEnd())
            continue;
        for (qsizetype i : *it)
            ReceiveCsvValue(fields[i], pairs.values.at(k), selectFieldsBy, reporter);
    }
}

bool UpdateFromCsv(FieldList& fields, const QString& path, CsvUpdateChoice& choice, qint32 selectFieldsBy,
                   Reporter& reporter) {
    // Declared outside the loop so that, after a No, chooseLayout gets the previous choices back.
    CsvLinking linking = CsvLinking::ByName;
    CsvOrientation orientation = CsvOrientation::Horizontal;
    CsvUpdatePairs pairs;
    for (;;) {
        if (!choice.chooseLayout(linking, orientation))
            return false;
        const CsvUpdateRead read = ReadUpdatePairs(path, linking, orientation, pairs);
        if (read.status == CsvUpdateReadStatus::CannotOpen) {
            reporter.error(QStringLiteral("File not found"));
            return false;
        }
        if (read.status == CsvUpdateReadStatus::NotReadable) {
            reporter.error(read.detail);
            return false;
        }
        choice.showPairs(pairs);
        if (reporter.question(
                QStringLiteral("Warning"), QString(),
                QStringLiteral("Please verify the information in the table.\nDo you want to process update?")))
            break;
    }
    ApplyUpdatePairs(fields, pairs, linking, selectFieldsBy, reporter);
    return true;
}
