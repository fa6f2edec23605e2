// A short fuzzing run of the sign-in callback's request handling (desktop/host/fuzz), 40,000 inputs:
// it must never crash, fail a check, trip a sanitizer or hang. The fuzzer is built by clang, apart
// from this build.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

TEST(CallbackRequestFuzzer, RunsCleanOnFortyThousandInputs) {
  const std::string script = TROVENA_SOURCE_DIR "/desktop/host/fuzz/run-callback-fuzzer";
  const std::string out = TROVENA_BINARY_DIR "/desktop/host/fuzz";
  const int status = std::system(("'" + script + "' '" + out + "' 40000").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the fuzzer's output above; the offending input is in " << out;
}

}  // namespace
