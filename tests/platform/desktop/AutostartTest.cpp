/*
 * Checks how a program path is quoted for a desktop entry's Exec line, then follows the autostart
 * entry from absent to written to removed. A temporary XDG_CONFIG_HOME keeps the user's own
 * autostart folder untouched.
 */
#include "Autostart.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

TEST(Autostart, QuotesExecArgumentsByTheDesktopEntryRules) {
    // Escaping happens twice: a quote first becomes \" and its backslash is then doubled, giving
    // \\". A lone backslash thus ends as four, and % is doubled to avoid being read as a field
    // code.
    const struct {
        QString in, out;
    } cases[] = {
        {"/usr/bin/bramblequill", R"("/usr/bin/bramblequill")"},
        {"/opt/my apps/bq", R"("/opt/my apps/bq")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a$b`c", R"("/a\\$b\\`c")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/bq", R"("/100%%/bq")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteExecArgument(c.in), c.out) << c.in.toStdString();
}

TEST(Autostart, OnWritesTheEntryAndOffRemovesIt) {
    TempFolder config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(AutostartEntryPath(), config.path() + "/autostart/Bramblequill.desktop");
    EXPECT_FALSE(IsAutostartOn());
    EXPECT_TRUE(SetAutostart(false, "/x")); // nothing to remove is fine

    ASSERT_TRUE(SetAutostart(true, "/opt/bramble quill/bramblequill"));
    EXPECT_TRUE(IsAutostartOn());
    const QByteArray entry = config.read("autostart/Bramblequill.desktop");
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/bramble quill/bramblequill\"\n")) << entry.toStdString();

    ASSERT_TRUE(SetAutostart(false, QString()));
    EXPECT_FALSE(IsAutostartOn());
}
