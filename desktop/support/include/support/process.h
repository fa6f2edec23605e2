#pragma once
// Child processes awaited on the asynchronous runtime. A program is started directly (looked up on
// PATH when its name has no slash), never through a shell, so its arguments reach it exactly as
// given. Its standard input is /dev/null, its standard output and standard error are captured, and
// the awaiting coroutine resumes when it has ended; no thread waits for it meanwhile.
#include <asio.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace process {

struct Output {
  std::optional<int> exit_code;    // set when the program exited by itself
  std::optional<int> term_signal;  // set when a signal ended it
  std::string stdout_bytes;
  std::string stderr_bytes;

  // Exited with status 0.
  bool success() const { return exit_code == 0; }
  // The captured streams as UTF-8, invalid sequences replaced by U+FFFD.
  std::string stdout_text() const;
  std::string stderr_text() const;
};

// Runs `program` with `args` (argv[1…]) in the process's environment and working directory and
// waits for it to end. The error is the system's text for why it could not be started ("No such
// file or directory", "Permission denied", …); a program that started and then failed is an Output
// whose success() is false.
asio::awaitable<std::expected<Output, std::string>> run(std::string program, std::vector<std::string> args);

// Changes to the environment the child gets: a value sets the variable, nullopt removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// As above, in the process's environment with `changes` applied (the program is still looked up
// on the process's own PATH).
asio::awaitable<std::expected<Output, std::string>> run(std::string program, std::vector<std::string> args,
                                                        EnvironmentChanges changes);

// `environment` ("NAME=value" entries) with `changes` applied: a changed variable is replaced where
// it stood, a removed one dropped, and a new one added at the end.
std::vector<std::string> apply_environment_changes(const std::vector<std::string>& environment,
                                                   const EnvironmentChanges& changes);

// Bytes as UTF-8 with every ill-formed sequence replaced by U+FFFD, one replacement per maximal
// subpart (as the WHATWG and Unicode recommend).
std::string utf8_lossy(std::string_view bytes);

}  // namespace process
