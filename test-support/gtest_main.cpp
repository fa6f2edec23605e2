// The native tests' main: GoogleTest's own, except that a run in which nothing failed but something
// was skipped exits with TROVENA_TEST_SKIP_RETURN_CODE, which ctest reports as skipped
// (SKIP_RETURN_CODE), not as passed.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
    return TROVENA_TEST_SKIP_RETURN_CODE;
  return result;
}
