#pragma once

#include "AppSettings.h"
#include "CWindowSavedValue.h"
#include "FormList.h"
#include "Reporter.h"

#include <QString>
#include <optional>

class QWidget;

// What an editor page needs from the program around it. The main window gives every editor
// page the same host.
class EditorHost {
public:
    virtual ~EditorHost() = default;

    virtual FormList& forms() = 0;
    virtual AppSettings& settings() = 0;
    // The program's message and question boxes, owned by the page.
    virtual Reporter& reporter() = 0;
    virtual void SaveFormsFile() = 0;
    // A form's settings were saved on its page: the forms of the navigation tree are rebuilt,
    // after the page's own handling (command 389).
    virtual void formSettingsSaved() = 0;
    // Go's browser steps for the form, once the page has dealt with its unapplied changes.
    virtual void OpenFormPage(int formIndex) = 0;

    // The field editor: shows the values, and on OK puts every control's content back into them.
    virtual bool editField(QWidget* owner, CWindowSavedValue::Values& values, bool editSavedOptions);
    // The open-file dialog of "Update from CSV"; nothing on Cancel.
    virtual std::optional<QString> chooseCsvFile(QWidget* owner);
    // The update from CSV of one form's fields from the chosen file; true when values were written.
    virtual bool UpdateFromCsvFile(QWidget* owner, int formIndex, const QString& path) = 0;
};

// Fields taken by the last Copy on any editor page, for the whole run.
struct CopiedFields {
    FieldList fields;
    bool available = false;
};
CopiedFields& copiedFields();
