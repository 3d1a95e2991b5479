// The test programs' main: GoogleTest's own, plus a guard against code under
// test that ends the process in the middle of a test. exit(0) from a back key
// or a quit path would otherwise end the program with success: CTest counts
// the test as passed and the tests after it in the program never run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void failAnExitInsideATest() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A death test's child is meant to end the process; its parent judges it.
    if (test == nullptr || ::testing::internal::InDeathTestChild()) {
        return;
    }
    std::fprintf(stderr, "\n%s.%s ended the test program before it finished: failed\n", test->test_suite_name(),
                 test->name());
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::atexit(failAnExitInsideATest);
    return RUN_ALL_TESTS();
}
