/*
 * Checks what LiveBrowsers reports when no configured endpoint leads to a browser. Each test
 * writes an endpoint list into a temporary folder's ini and builds LiveBrowsers on that folder.
 * The result is then read either as one message to the user or as a reason for each endpoint.
 */
#include "LiveBrowsers.h"

#include "ScriptedReporter.h"
#include "TempFolder.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

void writeIni(const TempFolder& folder, const QByteArray& endpoints) {
    folder.write("bramblequill.ini", "[browser]\nendpoints=" + endpoints + "\n");
}

} // namespace

TEST(LiveBrowsers, WithoutAnyReachableBrowserTheUserIsToldHowToGetOne) {
    qunsetenv("DISPLAY"); // no desktop to look at: the tab search alone decides
    TempFolder folder;
    // Nothing listens on this port, and a non-loopback endpoint is never tried.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Its number has to be read before close(), after
    // which nothing listens there.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(probe.serverPort());
    probe.close();
    writeIni(folder, "127.0.0.1:" + port + ",192.0.2.1:9222");
    LiveBrowsers browsers(folder.path() + "/");
    ScriptedReporter reporter;
    EXPECT_EQ(browsers.FindTargetBrowser(TargetPurpose::Save, reporter), nullptr);
    EXPECT_EQ(reporter.lines(),
              QStringList({"Error: No browser can be reached. Open one from the tray menu, or start it with "
                           "remote debugging."}));
}

TEST(LiveBrowsers, EndpointsOfBothProtocolsAreTriedAndOnlyOnLoopback) {
    TempFolder folder;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(probe.serverPort());
    probe.close();
    writeIni(folder, "127.0.0.1:" + port + ", 192.0.2.1:9222, bidi:127.0.0.1:" + port + ", bidi:192.0.2.1:9333");
    LiveBrowsers browsers(folder.path() + "/");
    QString error;
    EXPECT_FALSE(browsers.browserSet().reach(&error));
    // One reason a line, in the order of the ini list. The size is asserted first because the
    // checks below index up to reasons[3].
    const QStringList reasons = error.split('\n');
    ASSERT_EQ(reasons.size(), 4) << error.toStdString();
    EXPECT_EQ(reasons[0], "nothing answers at 127.0.0.1:" + port);
    EXPECT_TRUE(reasons[1].contains("\"192.0.2.1:9222\" is refused")) << reasons[1].toStdString();
    EXPECT_EQ(reasons[2], "nothing answers at bidi:127.0.0.1:" + port);
    EXPECT_TRUE(reasons[3].startsWith("The Firefox endpoint \"bidi:192.0.2.1:9333\" is refused"))
        << reasons[3].toStdString();
}
