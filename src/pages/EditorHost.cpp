/*
 * Supplies the default dialogs of the editor host and the one store of copied fields that the
 * editor pages share.
 */
#include "EditorHost.h"

#include <QDialog>
#include <QFileDialog>

CopiedFields& copiedFields() {
    // Created on the first call; callers get a reference to this same object, so a change made
    // through one is seen by the others.
    static CopiedFields copied;
    return copied;
}

bool EditorHost::editField(QWidget* owner, CWindowSavedValue::Values& values, bool editSavedOptions) {
    CWindowSavedValue dialog(values, settings().selectFieldsBy, editSavedOptions, settings(), reporter(), owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK, so Cancel leaves the caller's values as they were.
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
    // An accepted dialog without a file gives an empty path, which differs from the nullopt of
    // Cancel.
    return files.isEmpty() ? QString() : files.constFirst();
}
