/*
 * Checks how a saved form is picked for a page and how that form is then filled in.
 * FindCandidateForms compares each form's url or title with the page. ChooseFillForm takes a
 * fitting forced form or a lone candidate without asking, and otherwise turns to the dialog, which
 * is scripted here with answers queued before the call. The result is a form index, -1 for none,
 * and a fill mode, while the state object carries what the dialog shows. The last test runs the
 * whole path, from recognition to the events on the page.
 */
#include "PageRecognition.h"

#include "PageFixture.h"
#include "ScriptedFormChoice.h"

namespace {

// Forms a..e by default: name, title, url, fill action.
struct FormRow {
    QByteArray name;
    QByteArray title;
    QByteArray url;
    qint32 fillAction = FillActionFill;
};

FormList makeForms(const QList<FormRow>& rows) {
    FormList forms;
    // The tests name forms by index, so the order of the rows matters: the first row is form 0.
    for (const FormRow& r : rows)
        forms.AddForm(r.name, r.title, r.url, r.fillAction, LinkByName);
    return forms;
}

FormDialogAnswer pickFromAll(const QByteArray& name) {
    FormDialogAnswer answer;
    answer.allFormsChoice = name;
    return answer;
}

FormDialogAnswer pickCandidate(const QByteArray& name) {
    FormDialogAnswer answer;
    answer.candidateChoice = name;
    // No form carries this name. If the code read this field for a candidate list, the lookup
    // would fall back to form 0, and the test that picks c and expects 2 would fail.
    answer.allFormsChoice = "not read";
    return answer;
}

} // namespace

class PageRecognitionTest : public PageTest {
protected:
    // A forced index of -1 means that no form is forced. The state and the dialog are shared by
    // all calls within one test, so a later call meets what an earlier one left in them.
    FillChoice choose(const FormList& forms, const PageIdentity& page, FillMode mode, int forced = -1) {
        return ChooseFillForm(forms, page, mode, forced, settings, state, dialog);
    }

    FormChoiceState state;
    ScriptedFormChoice dialog;
};

TEST_F(PageRecognitionTest, UrlRecognitionIsExact) {
    // a and d share one url, so both are candidates, in form order. A final slash, a capital
    // letter or a query string is enough to miss, and a page without a url matches just the form
    // without one.
    const FormList forms = makeForms({{"a", "", "http://x.test/login"},
                                      {"b", "", "http://x.test/login/"},
                                      {"c", "", "http://x.test/Login"},
                                      {"d", "", "http://x.test/login"},
                                      {"e", "", ""}});
    struct Case {
        QByteArray url;
        QList<int> expected;
    };
    const Case cases[] = {
        {"http://x.test/login", {0, 3}},
        {"http://x.test/login/", {1}},
        {"http://x.test/LOGIN", {}},
        {"http://x.test/login?next=1", {}},
        {"", {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCandidateForms(forms, {"any title", c.url}, IdentifyByUrl), c.expected) << c.url.constData();
}

TEST_F(PageRecognitionTest, TitleRecognitionIsAPrefixTest) {
    // The page title has to begin with the form's title: "Login - Example" begins with both
    // "Login" and "Login - Ex", which gives 0 and 2. An empty form title is not taken as a prefix
    // of everything; it matches an empty page title alone. The urls are all equal, so they cannot
    // decide anything.
    const FormList forms = makeForms({{"a", "Login", "u"}, {"b", "", "u"}, {"c", "Login - Ex", "u"}});
    struct Case {
        QByteArray title;
        QList<int> expected;
    };
    const Case cases[] = {
        {"Login", {0}}, {"Login - Example", {0, 2}}, {"Please Login", {}}, {"login", {}}, {"", {1}}, // both empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCandidateForms(forms, {c.title, "u"}, IdentifyByTitle), c.expected) << c.title.constData();
}

TEST_F(PageRecognitionTest, OneCandidateIsUsedByItsFillAction) {
    struct Case {
        qint32 fillAction;
        FillMode requested;
        FillMode expected;
    };
    // A form's own action overrides the requested mode in both directions. The value 7 is neither
    // of the two actions, so the requested mode stands and nobody is asked.
    const Case cases[] = {
        {FillActionFill, FillModeFillSubmit, FillModeFill},
        {FillActionFillSubmit, FillModeFill, FillModeFillSubmit},
        {7, FillModeFillSubmit, FillModeFillSubmit},
        {7, FillModeFill, FillModeFill},
    };
    for (const Case& c : cases) {
        // The fitting form is placed second, so that a fallback to form 0 cannot pass for
        // recognition.
        const FormList forms = makeForms({{"other", "", "elsewhere"}, {"login", "", "http://p", c.fillAction}});
        const FillChoice choice = choose(forms, {"t", "http://p"}, c.requested);
        EXPECT_EQ(choice.formIndex, 1) << c.fillAction;
        EXPECT_EQ(choice.mode, c.expected) << c.fillAction;
    }
    EXPECT_TRUE(dialog.shown().isEmpty());
    EXPECT_EQ(state.candidates, QList<int>{1});
    EXPECT_EQ(state.currentFormIndex, 1);
}

TEST_F(PageRecognitionTest, OneCandidateWithNoActionAsksWithItPreselected) {
    const FormList forms = makeForms({{"other", "", "x"}, {"login", "", "http://p", FillActionNone}});
    dialog.answerOk(pickFromAll("OTHER")); // names are looked up ignoring case
    const FillChoice choice = choose(forms, {"t", "http://p"}, FillModeFillSubmit);

    ASSERT_EQ(dialog.shown().size(), 1);
    const FormChoiceState& shown = dialog.shown().first().state;
    EXPECT_EQ(shown.mode, FormDialogMode::Selection);
    EXPECT_EQ(shown.list, FormDialogList::AllForms);
    EXPECT_EQ(shown.currentFormIndex, 1);
    EXPECT_EQ(choice.formIndex, 0);
    // The picked form has FillActionFill as its own action, so this also shows that a form chosen
    // in the dialog does not bring its action along.
    EXPECT_EQ(choice.mode, FillModeFillSubmit); // the requested mode
}

TEST_F(PageRecognitionTest, SeveralCandidatesListOnlyThemUntilAllFormsAreShown) {
    const FormList forms = makeForms({{"a", "", "http://p"}, {"b", "", "x"}, {"c", "", "http://p"}});
    // This answer carries a name for each list. showingAllForms decides which one counts: b gives
    // index 1, where c would have given 2.
    FormDialogAnswer switched = pickFromAll("b");
    switched.candidateChoice = "c";
    switched.showingAllForms = true;
    // The answers are used up in the order they are queued, one for each call of choose below.
    dialog.answerOk(pickCandidate("c"));
    dialog.answerOk(switched);
    dialog.answerCancel();
    state.mode = FormDialogMode::Naming; // left so by the last save

    const FillChoice fromCandidates = choose(forms, {"t", "http://p"}, FillModeFill);
    const FillChoice fromAll = choose(forms, {"t", "http://p"}, FillModeFillSubmit);
    const FillChoice cancelled = choose(forms, {"t", "http://p"}, FillModeFill);

    ASSERT_EQ(dialog.shown().size(), 3);
    EXPECT_EQ(dialog.shown().first().state.mode, FormDialogMode::Selection);
    EXPECT_EQ(dialog.shown().first().state.list, FormDialogList::CandidatesOnly);
    EXPECT_EQ(dialog.shown().first().state.candidates, (QList<int>{0, 2}));
    // With several candidates nothing is preselected, while a lone candidate that has to be asked
    // about is.
    EXPECT_EQ(dialog.shown().first().state.currentFormIndex, -1);
    EXPECT_EQ(fromCandidates.formIndex, 2);
    EXPECT_EQ(fromAll.formIndex, 1);
    EXPECT_EQ(fromAll.mode, FillModeFillSubmit);
    EXPECT_EQ(cancelled.formIndex, -1);
    EXPECT_EQ(state.candidates, (QList<int>{0, 2})); // kept for the dialog
}

TEST_F(PageRecognitionTest, NoCandidateAsksOverAllForms) {
    const FormList forms = makeForms({{"a", "", "x"}, {"Same", "", "y"}, {"same", "", "z"}});
    struct Case {
        QByteArray picked;
        int expected;
    };
    const Case cases[] = {
        {"same", 1}, // the first of two names that differ in case
        {"a", 0},
        {"gone", 0}, // a name no form carries: the first form
        {"", 0},
    };
    for (const Case& c : cases) {
        // All rounds share one state, so the checks below also show that an earlier pick is not
        // preselected in the next dialog.
        dialog.answerOk(pickFromAll(c.picked));
        EXPECT_EQ(choose(forms, {"t", "http://nowhere"}, FillModeFill).formIndex, c.expected) << c.picked.constData();
        EXPECT_EQ(dialog.shown().last().state.list, FormDialogList::AllForms);
        EXPECT_EQ(dialog.shown().last().state.currentFormIndex, -1);
        EXPECT_TRUE(dialog.shown().last().state.candidates.isEmpty());
    }
}

TEST_F(PageRecognitionTest, ForcedFormWinsWhenItFitsThePage) {
    const FormList forms = makeForms({{"a", "Shop", "http://p", FillActionFillSubmit},
                                      {"b", "Shop", "http://p", FillActionFillSubmit},
                                      {"padded", " Shop\t", " http://p\n", FillActionNone},
                                      {"blank", "", ""},
                                      {"elsewhere", "Other", "http://q"}});
    struct Case {
        qint32 identification;
        int forced;
        int expected;
        FillMode mode;
    };
    const Case cases[] = {
        {IdentifyByUrl, 1, 1, FillModeFill},   // other candidates do not matter, nor the fill action
        {IdentifyByUrl, 2, 2, FillModeFill},   // its url is trimmed
        {IdentifyByTitle, 2, 2, FillModeFill}, // its title is trimmed
        {IdentifyByUrl, 4, 0, FillModeFill},   // does not fit: recognition as without it (asks; picks a)
        {IdentifyByUrl, 5, 0, FillModeFill},   // out of range
    };
    for (const Case& c : cases) {
        settings.pageIdentification = c.identification;
        // Only the last two cases reach the dialog, so only they queue an answer. The count of 2
        // after the loop holds the first three to not asking at all.
        if (c.forced >= 4)
            dialog.answerOk(pickCandidate("a"));
        const FillChoice choice = choose(forms, {"Shop - Cart", "http://p"}, FillModeFill, c.forced);
        EXPECT_EQ(choice.formIndex, c.expected) << c.forced;
        EXPECT_EQ(choice.mode, c.mode) << c.forced;
    }
    EXPECT_EQ(dialog.shown().size(), 2);

    // A forced form without a url never fits, even a page without one.
    settings.pageIdentification = IdentifyByUrl;
    dialog.answerOk(pickFromAll("elsewhere"));
    EXPECT_EQ(choose(forms, {"", "http://r"}, FillModeFill, 3).formIndex, 4);
    EXPECT_EQ(dialog.shown().size(), 3);
}

TEST_F(PageRecognitionTest, EmptyListChoosesNothing) {
    // An unknown name falls back to the first form, which an empty list does not have, so the
    // dialog must not be opened here.
    EXPECT_EQ(choose(FormList{}, {"t", "u"}, FillModeFill).formIndex, -1);
    EXPECT_TRUE(dialog.shown().isEmpty());
}

TEST_F(PageRecognitionTest, FillRecognisedPageFillsAndSubmitsWithTheChosenForm) {
    FormList forms = makeForms({{"wrong", "", "http://q"}, {"login", "", "http://p", FillActionFillSubmit}});
    // Both forms have a value for the same field, so the written text tells which form was used.
    forms.fields(0).append(Field("text", "user", "nobody"));
    forms.fields(1).append(Field("text", "user", "bob"));
    auto page = TestDocument::make({Input("text", "user"), Input("submit", "go")});
    // The waiter writes into the page's own log, so that waits and clicks can be checked in one
    // sequence.
    waiter.setLog(page->log());

    // A plain fill is requested, but the form's own action adds the submit, hence the wait and the
    // click.
    EXPECT_TRUE(FillRecognisedPage(*page, forms, {"Login", "http://p"}, FillModeFill, -1, context(), state, dialog));
    EXPECT_EQ(page->events(), (QStringList{"user.value=bob", "wait 1000", "go.click"}));

    auto other = TestDocument::make({Input("text", "user")});
    // No form fits this page, so the dialog is asked. Cancelling it must return false and leave
    // the page untouched.
    dialog.answerCancel();
    EXPECT_FALSE(FillRecognisedPage(*other, forms, {"x", "http://z"}, FillModeFill, -1, context(), state, dialog));
    EXPECT_TRUE(other->events().isEmpty());
}
