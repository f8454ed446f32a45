/*
 * Each call records the state, then plays back the oldest queued answer, writing *answer only on
 * OK.
 */
#include "ScriptedFormChoice.h"

bool ScriptedFormChoice::ask(const FormChoiceState& state, const FormList&, FormDialogAnswer* answer) {
    m_shown.append(Shown{state});
    if (m_answers.isEmpty())
        return false;
    const Scripted next = m_answers.takeFirst();
    if (next.ok)
        *answer = next.answer;
    return next.ok;
}
