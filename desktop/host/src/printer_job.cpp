// One print on a CUPS queue: the checks before it, the PDF in its own temporary directory, `lp`, and
// the tracking of the job with `lpstat`.
#include "printer.h"

#include <support/process.h>
#include <support/runtime.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

namespace printer {

namespace {

std::string system_error_text(int error) { return std::system_category().message(error); }

// A directory of its own for one print, removed with everything in it when the print ends, however
// it ends. A failure to remove it is ignored.
struct PrintTempDir {
  // Empty until the directory exists; the destructor then has nothing to remove.
  std::filesystem::path path;
  PrintTempDir() = default;
  // Not copyable, since the first copy to be destroyed would delete the directory under the other.
  PrintTempDir(const PrintTempDir&) = delete;
  PrintTempDir& operator=(const PrintTempDir&) = delete;
  ~PrintTempDir() {
    if (path.empty()) return;
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(path, ignored);
  }
};

// A new directory with a unique name and owner-only access in the system's temporary directory.
std::expected<std::filesystem::path, std::string> make_print_temp_dir() {
  std::error_code error;
  const auto base = std::filesystem::temp_directory_path(error);
  if (error) return std::unexpected(error.message());
  // mkdtemp() replaces the six X in place, so it needs a writable string, which afterwards holds
  // the real name: "trovena-print-XXXXXX" may become "trovena-print-a1B2c3".
  std::string name = (base / "trovena-print-XXXXXX").native();
  if (::mkdtemp(name.data()) == nullptr) return std::unexpected(system_error_text(errno));
  return std::filesystem::path(name);
}

// Creates the file, or empties it first, and writes all of `bytes`.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            const std::vector<std::uint8_t>& bytes) {
  // Only the owner may read or write the label, and O_CLOEXEC keeps the descriptor from being
  // inherited by programs started meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  std::size_t written = 0;
  // write() may take fewer bytes than offered. Of 10000 bytes a first call may take 4096; the next
  // one then offers the remaining 5904 from offset 4096. With no bytes the loop is skipped and the
  // file stays empty.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A signal interrupted the call before anything was written, so the same range is offered
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may change errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(system_error_text(error));
    }
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on closing, so this result decides too whether
  // the file is complete.
  if (::close(fd) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

// Writes on the blocking pool, so the runtime's threads are not held up by the disk. The closure
// owns the path and the bytes for as long as the write takes.
asio::awaitable<std::expected<void, std::string>> write_print_pdf(std::filesystem::path path,
                                                                  std::vector<std::uint8_t> bytes) {
  auto write = [path = std::move(path), bytes = std::move(bytes)] { return write_file(path, bytes); };
  std::expected<void, std::string> written;
  // An exception from the pool or the write becomes an ordinary error, so both kinds of failure
  // get the same prefix below.
  try {
    written = co_await runtime::run_blocking(std::move(write));
  } catch (const std::exception& e) {
    written = std::unexpected(std::string(e.what()));
  }
  if (!written) co_return std::unexpected("write print PDF: " + written.error());
  co_return written;
}

std::string join(const std::vector<SystemPrinter>& printers) {
  std::string out;
  for (const auto& printer : printers) {
    if (!out.empty()) out += ", ";
    out += printer.system_name;
  }
  return out;
}

// Takes its own copy to turn into lower case, so words added to the list below must be in lower
// case as well. They match anywhere in the block, also inside a longer word.
bool names_a_fault(std::string block) {
  std::ranges::transform(block, block.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view fault :
       {"wrong roll", "printer-state-reasons=error", "state-reasons=error", "stopped"}) {
    if (block.find(fault) != std::string::npos) return true;
  }
  return false;
}

// lp and lpstat answer in the user's language, and what the host reads of their answers ("request id
// is …", "No matching jobs") is the English text.
asio::awaitable<std::expected<process::Output, std::string>> run_cups_tool(std::string program,
                                                                           std::vector<std::string> args) {
  // LC_ALL overrides LANG and the other LC_ variables. LANGUAGE is given no value because gettext
  // can prefer its list to the locale.
  return process::run(std::move(program), std::move(args),
                      {{"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}});
}

}  // namespace

// Called by each function here that passes a queue name to a tool, so the rule also holds when one
// is called without print_pdf(). An empty name passes; print_pdf() refuses that itself.
std::expected<void, std::string> check_queue_name(std::string_view queue) {
  if (queue.starts_with('-')) {
    return std::unexpected("System printer name " + string_literal(queue) +
                           " begins with \"-\", which the CUPS tools would read as an option.");
  }
  return {};
}

asio::awaitable<std::expected<std::vector<SystemPrinter>, std::string>> list_system_printers() {
  std::vector<std::string> args = {"-e"};
  auto lpstat = co_await run_cups_tool("lpstat", std::move(args));
  // Two different failures: here the tool could not be run, below it ran and reported an error on
  // stderr.
  if (!lpstat) co_return std::unexpected("list system printers with lpstat: " + lpstat.error());
  if (!lpstat->success())
    co_return std::unexpected("lpstat failed: " + std::string(trim(lpstat->stderr_text())));
  co_return parse_system_printers(lpstat->stdout_text());
}

// Goes from the checks that need no tool to the queue list, then the temporary file, `lp` and the
// tracking. A refusal on the way leaves nothing in the queue, because `lp` runs only after all
// checks have passed.
asio::awaitable<std::expected<void, std::string>> print_pdf(config::DesktopPrinterConfig printer,
                                                            std::string label_profile_id,
                                                            std::vector<std::uint8_t> pdf,
                                                            std::int64_t copies) {
  // Trimmed only for this test. The name is compared and used as it stands, so one with a blank in
  // front does not match the same name without it.
  if (trim(printer.system_name).empty())
    co_return std::unexpected(std::string("System printer name is required."));
  if (auto usable = check_queue_name(printer.system_name); !usable) co_return std::unexpected(usable.error());
  constexpr std::string_view pdf_signature = "%PDF-";
  // The size is tested first, since std::equal() would otherwise read past the end of a shorter
  // payload. The signature must stand at the very first byte.
  if (pdf.size() < pdf_signature.size() ||
      !std::equal(pdf_signature.begin(), pdf_signature.end(), pdf.begin())) {
    co_return std::unexpected(std::string("Payload is not a PDF."));
  }

  auto queues = co_await list_system_printers();
  if (!queues) co_return std::unexpected(std::move(queues.error()));
  const bool listed = std::ranges::any_of(
      *queues, [&](const SystemPrinter& queue) { return queue.system_name == printer.system_name; });
  if (!listed) {
    co_return std::unexpected("System printer " + string_literal(printer.system_name) +
                              " was not found; available printers: " + join(*queues));
  }

  // Declared before the directory is made and filled, so each later return removes it, a failed
  // write included. It lives in the coroutine's frame, so the PDF stays in place while the job is
  // tracked.
  PrintTempDir temp_dir;
  auto made = make_print_temp_dir();
  if (!made) co_return std::unexpected("create print temp dir: " + made.error());
  temp_dir.path = std::move(*made);
  const auto pdf_path = temp_dir.path / PRINT_FILE_NAME;
  auto written = co_await write_print_pdf(pdf_path, std::move(pdf));
  if (!written) co_return written;

  auto options = options_for_label_profile(printer, label_profile_id);
  auto job_id = co_await print_lp(printer.system_name, copies, std::move(options), pdf_path);
  if (!job_id) co_return std::unexpected(std::move(job_id.error()));
  // `lp` succeeded but named no job, so there is nothing to track and the print counts as done.
  if (!*job_id) co_return std::expected<void, std::string>{};
  co_return co_await wait_for_cups_job(printer.system_name, std::move(**job_id), JOB_TIME_LIMIT);
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> print_lp(
    std::string queue, std::int64_t copies, std::vector<std::string> options,
    std::filesystem::path pdf_path) {
  if (auto usable = check_queue_name(queue); !usable) co_return std::unexpected(usable.error());
  auto args = lp_file_args(queue, copies, options, pdf_path);
  auto lp = co_await run_cups_tool("lp", std::move(args));
  if (!lp) co_return std::unexpected("run lp: " + lp.error());
  if (!lp->success()) co_return std::unexpected("lp failed: " + std::string(trim(lp->stderr_text())));
  // From "request id is label1-42 (1 file(s))" this takes "label1-42".
  co_return parse_lp_job_id(lp->stdout_text());
}

// Has three results: the job's block while it is queued, an empty string once it is gone, and an
// error when the queue could not be asked.
asio::awaitable<std::expected<std::string, std::string>> cups_job_status(std::string queue,
                                                                         std::string job_id) {
  if (auto usable = check_queue_name(queue); !usable) co_return std::unexpected(usable.error());
  // `queue` is copied into the list, because the error text below still needs it.
  std::vector<std::string> args = {"-W", "not-completed", "-l", "-o", queue};
  auto lpstat = co_await run_cups_tool("lpstat", std::move(args));
  const auto failure = [&](std::string_view cause) {
    return std::unexpected("query CUPS queue " + queue + " for job " + job_id + ": " + std::string(cause));
  };
  if (!lpstat) co_return failure(lpstat.error());
  if (!lpstat->success()) {
    const std::string error = lpstat->stderr_text();
    // lpstat fails this way for a job that has finished or is unknown to the queue.
    if (error.find("No matching jobs") != std::string::npos || error.find("Unknown") != std::string::npos) {
      // Empty is the sign for a job that is gone, which wait_for_cups_job() takes as success.
      co_return std::string();
    }
    co_return failure(trim(error));
  }
  co_return lpstat_job_block(lpstat->stdout_text(), job_id);
}

// An empty block ends the wait with success; a failed query ends it at once, without another try.
// Neither a fault nor the time limit cancels the job here, so it may still be in the queue after
// an error.
asio::awaitable<std::expected<void, std::string>> wait_for_cups_job(std::string queue, std::string job_id,
                                                                    std::chrono::seconds time_limit) {
  // The steady clock is not affected by changes to the system time. The limit is looked at only
  // between polls, so a slow `lpstat` can stretch the wait. With 20 s and pauses of 500 ms there
  // are at most about 41 polls.
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  for (;;) {
    auto block = co_await cups_job_status(queue, job_id);
    if (!block) co_return std::unexpected(std::move(block.error()));
    if (trim(*block).empty()) co_return std::expected<void, std::string>{};
    // Tested before the deadline, so a fault seen in the last poll is reported as a fault and not
    // as a job still pending.
    if (names_a_fault(*block)) {
      co_return std::unexpected("CUPS job " + job_id + " did not complete: " + one_line(*block));
    }
    // Checked before the pause: a job that leaves the queue during the last pause still counts.
    if (std::chrono::steady_clock::now() >= deadline) {
      co_return std::unexpected("CUPS job " + job_id + " is still pending after " +
                                std::to_string(time_limit.count()) + "s: " + one_line(*block));
    }
    co_await runtime::sleep_for(JOB_POLL_INTERVAL);
  }
}

}  // namespace printer
