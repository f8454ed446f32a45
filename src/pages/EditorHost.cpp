#include "EditorHost.h"

#include "CsvUpdate.h"

#include <QDialog>
#include <QFileDialog>

namespace {

// Until the update dialog arrives, the file is read with its first layout (by field name, keys
// across the first record) and a No to the check question ends the update.
class FirstLayoutOnly : public CsvUpdateChoice {
public:
    bool chooseLayout(CsvLinking& linking, CsvOrientation& orientation) override {
        if (m_asked)
            return false;
        m_asked = true;
        linking = CsvLinking::ByName;
        orientation = CsvOrientation::Horizontal;
        return true;
    }

private:
    bool m_asked = false;
};

} // namespace

CopiedFields& copiedFields() {
    static CopiedFields copied;
    return copied;
}

bool EditorHost::editField(QWidget* owner, CWindowSavedValue::Values& values, bool editSavedOptions) {
    CWindowSavedValue dialog(values, settings().selectFieldsBy, editSavedOptions, settings(), reporter(), owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.values();
    return true;
}

std::optional<QString> EditorHost::chooseCsvFile(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setFileMode(QFileDialog::AnyFile); // the folder must exist, the file need not
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("CSV (Comma Separated Values) Files (*.csv)"),
                           QStringLiteral("Text(Comma Separated Values) Files (*.txt)"),
                           QStringLiteral("Text(Comma Separated Values) Files (*)")});
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

bool EditorHost::UpdateFromCsvFile(QWidget*, int formIndex, const QString& path) {
    FirstLayoutOnly choice;
    return UpdateFromCsv(forms().fields(formIndex), path, choice, settings().selectFieldsBy, reporter());
}
