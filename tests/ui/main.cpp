#include <gtest/gtest.h>

#include <memory>

#include "support/loopback_server.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests reach the network only through loopback servers they start themselves.
    tollvane::test::bypass_proxy_for_loopback();
    // Listing the tests (ctest's discovery) needs no display.
    std::unique_ptr<tollvane::Application> app;
    if (!GTEST_FLAG_GET(list_tests)) app = std::make_unique<tollvane::Application>(argc, argv);
    return RUN_ALL_TESTS();
}
