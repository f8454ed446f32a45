#pragma once

#include "AppSettings.h"
#include "BatchSubmitRun.h"
#include "CBatchModify.h"
#include "FormList.h"
#include "Reporter.h"

#include <QDialog>
#include <functional>

class CCustomList;
class QPushButton;
class Waiter;

// What the batch dialog needs from the main window and the browsers.
class BatchHost {
public:
    virtual ~BatchHost() = default;
    virtual bool formsLocked() const = 0;
    // Deletes form index with its page and tree item and saves the forms file, as the Delete
    // command does without asking. False when the main window refused (an edited page kept).
    virtual bool deleteForm(int index) = 0;
    // The form's editor page shows what the form holds again.
    virtual void reloadEditorPage(int index) = 0;
    // The browsers the submit uses and the fill target it sets; null when there are none.
    virtual BrowserSet* browsers() = 0;
    virtual FillTarget* fillTarget() = 0;
    // The fill request of the submit: fills the target tab with the form, and returns afterwards.
    virtual void requestFill(int index, FillMode mode) = 0;
    virtual Waiter& waiter() = 0;
    // While a submit runs, other browser commands and the toolbar wait for it.
    virtual void setSubmitRunning(bool running) { Q_UNUSED(running) }
};

// "Batch Mode": every form with a check box, and Delete, Modify and Submit for the checked ones.
class CBatch : public QDialog {
    Q_OBJECT
public:
    CBatch(FormList& forms, AppSettings& settings, Reporter& reporter, BatchHost& host, QWidget* owner = nullptr);

    void Delete();
    void Modify();
    void Submit();

    // The check flag of every form, in list order.
    const QList<bool>& flags() const { return m_flags; }
    int checkedCount() const { return m_checked; }

    // The two dialogs Modify and Submit open, replaceable so that a test can answer them.
    using ModifyDialog = std::function<bool(QWidget* owner, CBatchModify::Changes& changes)>;
    using SubmitDialog = std::function<bool(QWidget* owner, int& delaySeconds, int& mode)>;
    void setModifyDialog(ModifyDialog dialog) { m_modifyDialog = std::move(dialog); }
    void setSubmitDialog(SubmitDialog dialog) { m_submitDialog = std::move(dialog); }
    // The timings of the submit's browser steps (shortened by the tests).
    void setSubmitTimings(const BatchSubmitTimings& timings) { m_timings = timings; }
    const BatchSubmitResult& lastSubmit() const { return m_lastSubmit; }

    CCustomList* list() const { return m_list; }
    QPushButton* checkAllButton() const { return m_checkAll; }
    QPushButton* uncheckAllButton() const { return m_uncheckAll; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* modifyButton() const { return m_modify; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void buildRows();
    void setAll(bool checked);
    bool commonStart(const QString& noneChecked);
    void modifyForm(int index, const CBatchModify::Changes& changes);

    FormList& m_forms;
    AppSettings& m_settings;
    Reporter& m_reporter;
    BatchHost& m_host;
    QList<bool> m_flags;
    int m_checked = 0;
    ModifyDialog m_modifyDialog;
    SubmitDialog m_submitDialog;
    BatchSubmitTimings m_timings;
    BatchSubmitResult m_lastSubmit;

    CCustomList* m_list = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_uncheckAll = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
