#pragma once

#include "FormChoice.h"

#include <QList>

// Stands in for the New/Select Form dialog: records what it was shown with and answers from a
// queue (Cancel once the queue runs dry).
class ScriptedFormChoice : public FormChoiceDialog {
public:
    struct Shown {
        FormChoiceState state;
    };

    bool ask(const FormChoiceState& state, const FormList& forms, FormDialogAnswer* answer) override;

    // OK with these members read from the dialog.
    void answerOk(FormDialogAnswer answer) { m_answers.append(Scripted{true, std::move(answer)}); }
    void answerCancel() { m_answers.append(Scripted{false, {}}); }

    const QList<Shown>& shown() const { return m_shown; }

private:
    struct Scripted {
        bool ok;
        FormDialogAnswer answer;
    };
    QList<Scripted> m_answers;
    QList<Shown> m_shown;
};
