// Test entry point shared by the non-GUI tests.
#include <gtest/gtest.h>

#include "platform/shared_state/session.h"
#include "tests/support/test_session.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vn::test::newSession();
    int result = RUN_ALL_TESTS();
    vn::platform::removeSessionObjects(vn::test::session());
    return result;
}
