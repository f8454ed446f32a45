/*
 * Runs the live browser tests under one Qt application, then shuts down LiveBackend.
 */
#include "LiveBackend.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    LiveBackend::shutdown();
    return result;
}
