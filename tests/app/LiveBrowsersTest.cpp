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
