// The set over both backends: either one reached is enough, and new browsers are of the chosen program.
#include "AnyBrowserSet.h"

#include <gtest/gtest.h>

namespace {

// The tests tell browsers apart by pointer alone, so each method can give a fixed answer.
struct PlainBrowser : Browser {
    QList<TabPtr> tabs() override { return {}; }
    TabPtr openTab(const QByteArray&, bool) override { return nullptr; }
    qint64 pid() override { return 0; }
    QString version() override { return {}; }
    bool isConnected() override { return true; }
};

// A backend that reaches its browsers, or says why it cannot, and records what it is asked.
struct PlainSet : BrowserSet {
    explicit PlainSet(QString failure) : why(std::move(failure)) {}
    QString why;
    // Doubles as the state of the backend: reach() succeeds exactly while this list holds
    // something, and startBrowser() adds to it.
    QList<BrowserPtr> reached;
    QStringList started;
    // Outlives the set, which the set over both backends owns and deletes.
    std::shared_ptr<int> closed = std::make_shared<int>(0);
    // The reason is written only on failure and only through a non-null pointer, so after a
    // success the caller's string still holds its earlier text.
    bool reach(QString* error) override {
        if (reached.isEmpty() && error) {
            *error = why;
        }
        return !reached.isEmpty();
    }
    QList<BrowserPtr> browsers() override { return reached; }
    // Starting cannot fail here. The new browser joins the reached ones, so a later reach()
    // succeeds without further setup.
    BrowserPtr startBrowser(const QByteArray& url, QString*) override {
        started.append(QString::fromUtf8(url));
        reached.append(std::make_shared<PlainBrowser>());
        return reached.last();
    }
    // Counts instead of setting a flag, so that a second close would show up as 2.
    void closeStarted() override { ++*closed; }
};

// The two raw pointers are borrowed: the sets belong to any, and both pointers dangle once any is
// reset.
struct Sets {
    PlainSet* chromium;
    PlainSet* firefox;
    std::unique_ptr<AnyBrowserSet> any;
};

Sets make(const BrowserConfig& config) {
    auto chromium = std::make_unique<PlainSet>("nothing answers at 127.0.0.1:9222");
    auto firefox = std::make_unique<PlainSet>("nothing answers at bidi:127.0.0.1:9333");
    // The raw pointers have to be taken before the moves below, which leave both unique_ptrs null.
    Sets sets{chromium.get(), firefox.get(), nullptr};
    sets.any = std::make_unique<AnyBrowserSet>(config, std::move(chromium), std::move(firefox));
    return sets;
}

BrowserConfig withProgram(BrowserProgram program) {
    BrowserConfig config;
    config.program = program;
    return config;
}

} // namespace

TEST(AnyBrowserSet, EitherBackendReachedIsEnoughAndNeitherGivesBothReasons) {
    Sets sets = make(withProgram(BrowserProgram::Chromium));
    QString error;
    EXPECT_FALSE(sets.any->reach(&error));
    // With neither backend reached, the reasons are joined by a line break, Chromium's first.
    EXPECT_EQ(error.toStdString(), "nothing answers at 127.0.0.1:9222\nnothing answers at bidi:127.0.0.1:9333");

    const auto firefoxBrowser = std::make_shared<PlainBrowser>();
    sets.firefox->reached = {firefoxBrowser};
    EXPECT_TRUE(sets.any->reach(&error));
    EXPECT_EQ(sets.any->browsers(), QList<BrowserPtr>{firefoxBrowser});

    const auto chromiumBrowser = std::make_shared<PlainBrowser>();
    sets.chromium->reached = {chromiumBrowser};
    // Firefox was reached first, yet Chromium's browser leads: the order goes by backend, not by
    // time. The extra parentheses keep the macro from splitting its arguments at the comma inside
    // the braces.
    EXPECT_EQ(sets.any->browsers(), (QList<BrowserPtr>{chromiumBrowser, firefoxBrowser}));
}

TEST(AnyBrowserSet, ABrowserIsStartedOfTheChosenProgramOnly) {
    for (BrowserProgram program : {BrowserProgram::Chromium, BrowserProgram::Firefox}) {
        SCOPED_TRACE(program == BrowserProgram::Firefox ? "firefox" : "chromium");
        Sets sets = make(withProgram(program));
        QString error;
        ASSERT_TRUE(sets.any->startBrowser("http://127.0.0.1:1/a.html", &error));
        PlainSet* chosen = program == BrowserProgram::Firefox ? sets.firefox : sets.chromium;
        PlainSet* other = program == BrowserProgram::Firefox ? sets.chromium : sets.firefox;
        EXPECT_EQ(chosen->started, QStringList{"http://127.0.0.1:1/a.html"});
        EXPECT_TRUE(other->started.isEmpty());
        // programSet() has to hand out the very object given to the constructor, so the pointers
        // are compared.
        EXPECT_EQ(sets.any->programSet(), chosen);
        // The program's browsers close with it.
        const std::shared_ptr<int> chosenClosed = chosen->closed;
        // Both counters are shared before the reset, because chosen and other point to deleted
        // sets afterwards.
        const std::shared_ptr<int> otherClosed = other->closed;
        sets.any.reset();
        EXPECT_EQ(*chosenClosed, 1);
        // The set that started nothing is closed as well, and just once.
        EXPECT_EQ(*otherClosed, 1);
    }
}

TEST(AnyBrowserSet, AProgramItDoesNotKnowOrCannotStartIsRefusedWithTheReason) {
    // Only the error text is filled in and program stays unset, the state in which loading leaves
    // an unknown name.
    BrowserConfig unknown;
    unknown.programError = QStringLiteral("browser/program in bramblequill.ini is \"opera\"; it must be chromium or "
                                          "firefox.");
    Sets sets = make(unknown);
    QString error;
    EXPECT_EQ(sets.any->startBrowser({}, &error), nullptr);
    // The text from the configuration comes through unchanged, and neither backend is asked to
    // start anything.
    EXPECT_EQ(error, unknown.programError);
    EXPECT_TRUE(sets.chromium->started.isEmpty() && sets.firefox->started.isEmpty());

    // A null set stands for a backend the build lacks. Choosing its program must give null and a
    // message, although the Chromium set is there and could start a browser.
    AnyBrowserSet chromiumOnly(withProgram(BrowserProgram::Firefox), std::make_unique<PlainSet>(QString()), nullptr);
    EXPECT_EQ(chromiumOnly.startBrowser({}, &error), nullptr);
    EXPECT_EQ(error.toStdString(), "This build cannot start Firefox.");
}
