#pragma once

#include "CWindowSavedNew.h"
#include "FormList.h"

#include <QByteArray>

class QWidget;

// The New/Select Form dialog as the commands see it, so that they can be driven by a test.
class FormDialogs {
public:
    struct Answer {
        QByteArray typedName;
        QByteArray allFormsChoice;
        QByteArray candidateChoice;
        bool showingAllForms = false;
    };
    virtual ~FormDialogs() = default;
    // False on Cancel.
    virtual bool ask(QWidget* owner, const FormList& forms, const CWindowSavedNew::Setup& setup, Answer* answer) = 0;
};

// The real dialog.
class WidgetFormDialogs : public FormDialogs {
public:
    bool ask(QWidget* owner, const FormList& forms, const CWindowSavedNew::Setup& setup, Answer* answer) override;
};
