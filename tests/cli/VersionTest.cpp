/*
 * Runs the command-line tool with --version and checks its exit code, output and empty error text.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

TEST(ToolVersion, VersionPrintsTheProgramsVersion) {
    const ToolResult r = RunTool({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "bramblequill-forms 4.5\n");
    EXPECT_TRUE(r.err.isEmpty());
}
