#pragma once

#include "AppSettings.h"
#include "Reporter.h"
#include "Waiter.h"

#include <QString>

// 0 fills the page; 1 fills it and then submits every document of it.
enum FillMode : int { FillModeFill = 0, FillModeFillSubmit = 1 };

// What a fill did: the documents it filled and submitted, the frames it could not reach, and why it
// stopped early when it did.
struct FillResult {
    int documents = 0;           // documents filled: the page and every frame whose document could be had
    int framesSkipped = 0;       // frames whose document could not be had
    int documentsWithButton = 0; // in mode 1: documents holding a button of the kinds a submit presses
    int documentsSubmitted = 0;  // and those of them where one was clicked
    QString failure;             // why the page could not be worked on to the end; empty when it was

    // A click was made in every document that had a button (and there was one).
    bool submitted() const { return documentsWithButton > 0 && documentsSubmitted == documentsWithButton; }
};

// What filling and submitting need besides the page and the form.
struct FillContext {
    const AppSettings& settings;
    Reporter& reporter; // the select messages
    Waiter& waiter;     // the delay before a submit
};
