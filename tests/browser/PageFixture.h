#pragma once

#include "FieldText.h"
#include "FillDocument.h"
#include "RecordingWaiter.h"
#include "ScriptedReporter.h"
#include "TestPage.h"

#include <gtest/gtest.h>

// Settings, a recording reporter and a recording waiter around one fill of an in-memory page.
class PageTest : public ::testing::Test {
protected:
    PageTest() { settings.useOnClickMethod = false; } // most tests look at the writes alone

    FillContext context() { return FillContext{settings, reporter, waiter}; }

    // Fills the page and returns everything done to it, waits included.
    QStringList fill(const TestDocumentPtr& page, const FormRecord& form, FillMode mode = FillModeFill) {
        page->clearLog();
        waiter.setLog(page->log());
        FillDocument(*page, form, mode, context());
        return page->events();
    }

    AppSettings settings;
    ScriptedReporter reporter;
    RecordingWaiter waiter;
};
