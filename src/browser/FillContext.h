#pragma once

#include "AppSettings.h"
#include "Reporter.h"
#include "Waiter.h"

// 0 fills the page; 1 fills it and then submits every document of it.
enum FillMode : int { FillModeFill = 0, FillModeFillSubmit = 1 };

// What filling and submitting need besides the page and the form.
struct FillContext {
    const AppSettings& settings;
    Reporter& reporter; // the select messages
    Waiter& waiter;     // the delay before a submit
};
