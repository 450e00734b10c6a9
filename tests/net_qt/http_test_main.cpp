#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "support/loopback_server.h"

// The HTTP functions run their own event loops, which need an application object on the process.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tollvane::test::bypass_proxy_for_loopback();
    std::unique_ptr<QCoreApplication> app;
    if (!GTEST_FLAG_GET(list_tests)) app = std::make_unique<QCoreApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
