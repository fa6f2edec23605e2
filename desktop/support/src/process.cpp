#include "support/process.h"

#include "support/runtime.h"

#include <asio/experimental/awaitable_operators.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <tuple>
#include <utility>

extern char** environ;

namespace process {

namespace {

std::string system_error_text(int error) { return std::system_category().message(error); }

// Owns a file descriptor until it is handed to Asio or the scope ends.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  Fd(Fd&& other) noexcept : fd(other.release()) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int release() { return std::exchange(fd, -1); }
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  Pipe pipe;
  pipe.read_end.fd = fds[0];
  pipe.write_end.fd = fds[1];
  return pipe;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
};

// Starts the child with /dev/null as standard input, the two pipes' write ends as standard output
// and error, no other inherited descriptor (a pipe end leaked into a sibling child would keep the
// other's reader waiting), an empty signal mask and default signal dispositions (the runtime's
// threads may block signals, and the process may ignore SIGPIPE). Returns the pid or an errno value.
std::expected<pid_t, int> spawn(const std::string& program, const std::vector<std::string>& args,
                                char* const* envp, int stdout_fd, int stderr_fd) {
  SpawnSetup setup;
  int error = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, stdout_fd, STDOUT_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, stderr_fd, STDERR_FILENO);
  if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  sigset_t no_signals;
  sigset_t all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
  if (error == 0) error = posix_spawnattr_setsigdefault(&setup.attributes, &all_signals);
  if (error == 0) {
    error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (error != 0) return std::unexpected(error);

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // glibc reports a failed exec (missing program, no permission) as posix_spawnp's own result.
  error = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp);
  if (error != 0) return std::unexpected(error);
  return pid;
}

asio::awaitable<std::string> read_to_end(asio::posix::stream_descriptor& stream) {
  std::string data;
  std::array<char, 65536> chunk;
  for (;;) {
    asio::error_code error;
    const std::size_t n = co_await stream.async_read_some(asio::buffer(chunk),
                                                          asio::redirect_error(asio::use_awaitable, error));
    data.append(chunk.data(), n);
    // End of file, or a failing read: either way nothing more will come.
    if (error) break;
  }
  co_return data;
}

struct ExitStatus {
  std::optional<int> exit_code;
  std::optional<int> term_signal;
};

ExitStatus exit_status_of(int status) {
  if (WIFEXITED(status)) return {WEXITSTATUS(status), std::nullopt};
  if (WIFSIGNALED(status)) return {std::nullopt, WTERMSIG(status)};
  return {};
}

// glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage, so C++ cannot link against it;
// the system call is made directly instead.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

ExitStatus reap_blocking(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  return exit_status_of(status);
}

// Waits on the child's pidfd, which becomes readable when the child has ended, then reaps it.
// Without pidfds (old kernels, restrictive sandboxes) the wait moves to the blocking pool.
asio::awaitable<ExitStatus> wait_for_exit(pid_t pid) {
  const int pidfd = open_pidfd(pid);
  if (pidfd >= 0) {
    asio::posix::stream_descriptor exit_watch(co_await asio::this_coro::executor, pidfd);
    asio::error_code error;
    co_await exit_watch.async_wait(asio::posix::stream_descriptor::wait_read,
                                   asio::redirect_error(asio::use_awaitable, error));
    int status = 0;
    if (!error && ::waitpid(pid, &status, WNOHANG) == pid) co_return exit_status_of(status);
  }
  auto blocking_wait = [pid] { return reap_blocking(pid); };
  co_return co_await runtime::run_blocking(std::move(blocking_wait));
}

}  // namespace

std::string Output::stdout_text() const { return utf8_lossy(stdout_bytes); }
std::string Output::stderr_text() const { return utf8_lossy(stderr_bytes); }

asio::awaitable<std::expected<Output, std::string>> run(std::string program, std::vector<std::string> args) {
  co_return co_await run(std::move(program), std::move(args), EnvironmentChanges{});
}

std::vector<std::string> apply_environment_changes(const std::vector<std::string>& environment,
                                                   const EnvironmentChanges& changes) {
  const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> out;
  out.reserve(environment.size() + changes.size());
  std::vector<bool> applied(changes.size(), false);
  for (const auto& entry : environment) {
    const auto name = name_of(entry);
    const auto change =
        std::ranges::find(changes, name, [](const auto& c) { return std::string_view(c.first); });
    if (change == changes.end()) {
      out.push_back(entry);
      continue;
    }
    const auto index = static_cast<std::size_t>(change - changes.begin());
    // A variable listed twice in the environment is set once and dropped the second time.
    if (change->second && !applied[index]) out.push_back(change->first + "=" + *change->second);
    applied[index] = true;
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!applied[i] && changes[i].second) out.push_back(changes[i].first + "=" + *changes[i].second);
  }
  return out;
}

asio::awaitable<std::expected<Output, std::string>> run(std::string program, std::vector<std::string> args,
                                                        EnvironmentChanges changes) {
  std::vector<std::string> environment_copy;
  std::vector<char*> envp;
  char* const* child_environment = environ;
  if (!changes.empty()) {
    std::vector<std::string> current;
    for (char** entry = environ; *entry != nullptr; ++entry) current.emplace_back(*entry);
    environment_copy = apply_environment_changes(current, changes);
    for (auto& entry : environment_copy) envp.push_back(entry.data());
    envp.push_back(nullptr);
    child_environment = envp.data();
  }

  auto out_pipe = make_pipe();
  if (!out_pipe) co_return std::unexpected(system_error_text(out_pipe.error()));
  auto err_pipe = make_pipe();
  if (!err_pipe) co_return std::unexpected(system_error_text(err_pipe.error()));

  const auto pid = spawn(program, args, child_environment, out_pipe->write_end.fd, err_pipe->write_end.fd);
  // The parent's copies of the write ends must go, or the reads below would never see the end.
  out_pipe->write_end.reset();
  err_pipe->write_end.reset();
  if (!pid) co_return std::unexpected(system_error_text(pid.error()));

  const auto executor = co_await asio::this_coro::executor;
  asio::posix::stream_descriptor out_stream(executor, out_pipe->read_end.release());
  asio::posix::stream_descriptor err_stream(executor, err_pipe->read_end.release());

  // Both streams are drained together: a child that fills one pipe while the other is being read
  // would otherwise wait forever.
  using namespace asio::experimental::awaitable_operators;
  auto read_out = read_to_end(out_stream);
  auto read_err = read_to_end(err_stream);
  auto read_both = std::move(read_out) && std::move(read_err);
  auto [stdout_bytes, stderr_bytes] = co_await std::move(read_both);

  const ExitStatus status = co_await wait_for_exit(*pid);
  co_return Output{
      .exit_code = status.exit_code,
      .term_signal = status.term_signal,
      .stdout_bytes = std::move(stdout_bytes),
      .stderr_bytes = std::move(stderr_bytes),
  };
}

std::string utf8_lossy(std::string_view bytes) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length of the sequence and the range its second byte must fall in (Unicode Table 3-7).
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    }
    if (length == 0) {
      text += replacement;
      ++i;
      continue;
    }
    std::size_t valid = 1;
    while (valid < length && i + valid < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + valid]);
      const unsigned char low = valid == 1 ? second_low : 0x80;
      const unsigned char high = valid == 1 ? second_high : 0xBF;
      if (next < low || next > high) break;
      ++valid;
    }
    if (valid == length) {
      text.append(bytes.substr(i, length));
    } else {
      text += replacement;  // the maximal subpart that was valid so far becomes one replacement
    }
    i += valid;
  }
  return text;
}

}  // namespace process
