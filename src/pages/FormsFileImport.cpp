/*
 * Brings forms from a file into a form list and writes a list out to a file. The chosen file type
 * supplies an ImportKind, which selects the decoder; the content is not used to guess the format.
 * Read, decoding and write errors go to the reporter, and the bool result tells the caller whether
 * the work was done.
 */
#include "FormsFileImport.h"

#include "FileIo.h"
#include "FormsCodec.h"

#include <QFileInfo>

// Several entries share a kind because they differ only in the file pattern, so a kind does not
// lead back to a single entry.
const QList<ImportFileType>& ImportFileTypes() {
    static const QList<ImportFileType> types = {
        {QStringLiteral("Bramblequill(er) v.1.9 and higher (*.dat)"), ImportKind::Current},
        {QStringLiteral("Bramblequill v.1.6-1.8 (*.dat)"), ImportKind::V16To18},
        {QStringLiteral("Bramblequill v.1.5 (*.dat)"), ImportKind::V15},
        {QStringLiteral("Bramblequill v.1.0/1.1 (*.dat)"), ImportKind::V10To11},
        {QStringLiteral("Bramblequill(er) v.1.9 and higher (*.*)"), ImportKind::Current},
        {QStringLiteral("CSV (Comma Separated Values) Files (*.csv)"), ImportKind::Csv},
        {QStringLiteral("Text(Comma Separated Values) Files (*.txt)"), ImportKind::Csv},
        {QStringLiteral("CSV Files with Predefined Fields' Type (*.csv)"), ImportKind::CsvTyped},
        {QStringLiteral("CSV Files with Predefined Fields' Type (*.txt)"), ImportKind::CsvTyped},
    };
    return types;
}

bool ImportFormsFile(const QString& path, ImportKind kind, FormList& forms, Reporter& reporter, int* added) {
    *added = 0;
    // A missing file ends the import without a message, unlike one that exists but cannot be read.
    if (!QFileInfo::exists(path))
        return false;
    QByteArray data;
    int code = 0;
    if (ReadWholeFile(path, &data, &code) != ReadResult::Ok) {
        reporter.error(FileOpenErrorText(code));
        return false;
    }
    // Decoded forms gather in a list of their own and join the target only after the decoder has
    // succeeded.
    FormList read;
    bool decoded = false;
    switch (kind) {
    case ImportKind::Current: {
        bool headerMatched = false;
        decoded = DecodePlainForms(data, forms, &read, &headerMatched);
        break;
    }
    case ImportKind::V16To18:
        decoded = DecodeOlderForms(data, OlderLayout::V16To18, forms, &read);
        break;
    case ImportKind::V15:
        decoded = DecodeOlderForms(data, OlderLayout::V15, forms, &read);
        break;
    case ImportKind::V10To11:
        decoded = DecodeOlderForms(data, OlderLayout::V10To11, forms, &read);
        break;
    case ImportKind::Csv:
    case ImportKind::CsvTyped:
        return false; // the CSV readers need the import dialog; the page runs them
    }
    if (!decoded) {
        reporter.error(QStringLiteral("File format doesn't match selected program version."));
        return false;
    }
    *added = read.count();
    // The count is taken before this move, as the list's content cannot be relied on afterwards.
    forms.appendAll(std::move(read));
    return true;
}

bool ExportFormsFile(const QString& path, const FormList& forms, Reporter& reporter) {
    int code = 0;
    // The code is needed only on failure, where it is turned into the message.
    if (WriteFileAtomically(path, EncodePlainForms(forms), &code))
        return true;
    reporter.error(FileOpenErrorText(code));
    return false;
}

// Looks for the names anywhere in the path, not just as the whole file name: "myforms.dat" and a
// file inside a folder called "forms.dat" count as reserved too.
bool IsReservedExportPath(const QString& path) {
    // Letter case is ignored: on a file system that ignores it (a mounted FAT or SMB share) a
    // "Forms.DAT" would still land on the program's own file.
    return path.contains(QStringLiteral("settings.dat"), Qt::CaseInsensitive) ||
           path.contains(QStringLiteral("forms.dat"), Qt::CaseInsensitive);
}
