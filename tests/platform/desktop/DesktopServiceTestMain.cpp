#include <QCoreApplication>
#include <gtest/gtest.h>

// Qt D-Bus and the processes of these tests need an application object and its event loop.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
