#pragma once
// Label printing through CUPS, and the printing-configuration commands. The CUPS tools `lp` and
// `lpstat` run as child processes awaited on the runtime; what is built from their output (the queue
// list, the job id, the job block) is computed by the pure functions below.
#include "app_handle.h"
#include "config.h"

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace printer {

struct SystemPrinter {
  std::string system_name;

  bool operator==(const SystemPrinter&) const = default;
};

nlohmann::json to_json(const SystemPrinter& printer);

struct DesktopLabelPrintRequest {
  std::string printer_external_id;
  std::string label_profile_id;
  std::string payload_base64;
  std::optional<std::int64_t> copies;  // absent or null: 1
};

json_reader::Result<DesktopLabelPrintRequest> read_json(json_reader::Value value,
                                                        json_reader::Tag<DesktopLabelPrintRequest>);

// The request of the `request` argument; the error is the reader's message. `repeated`: members its
// text gave more than once (pointers into `value`).
std::expected<DesktopLabelPrintRequest, std::string> read_desktop_label_print_request(
    const nlohmann::json& value, std::span<const nlohmann::json::json_pointer> repeated = {});

// ---- commands -------------------------------------------------------------------------------------

// The CUPS destinations as `lpstat -e` names them, trimmed, blank lines skipped, in output order.
asio::awaitable<std::expected<std::vector<SystemPrinter>, std::string>> list_system_printers();
// The configuration as stored (not normalised).
std::expected<config::DesktopConfigView, std::string> get_desktop_printing_config(const AppHandle& app);
// Replaces the stored printing settings with `printing` normalised; the rest of the file stays.
std::expected<config::DesktopConfigView, std::string> save_desktop_printing_config(
    const AppHandle& app, config::DesktopPrintingConfig printing);
// Prints one label and follows its job until it has left the queue, failed, or is still pending after
// the time limit. `app` must outlive the call.
asio::awaitable<std::expected<void, std::string>> print_desktop_label_pdf(const AppHandle& app,
                                                                          DesktopLabelPrintRequest request);

// ---- the steps of a print -------------------------------------------------------------------------

inline constexpr std::string_view PRINT_FILE_NAME = "trovena-label.pdf";
inline constexpr std::chrono::seconds JOB_TIME_LIMIT{20};
inline constexpr std::chrono::milliseconds JOB_POLL_INTERVAL{500};

// The first printer with that external id (exact bytes), when it is enabled for the label profile.
std::expected<config::DesktopPrinterConfig, std::string> configured_desktop_printer(
    const std::vector<config::DesktopPrinterConfig>& printers, std::string_view printer_external_id,
    std::string_view label_profile_id);

// Checks the queue name and the PDF, writes the PDF to a new temporary directory, prints it and
// tracks the job; the directory is removed afterwards whatever the outcome.
asio::awaitable<std::expected<void, std::string>> print_pdf(config::DesktopPrinterConfig printer,
                                                            std::string label_profile_id,
                                                            std::vector<std::uint8_t> pdf,
                                                            std::int64_t copies);

// A queue name beginning with "-" would reach `lp -d` and `lpstat -o` as an option: refused with a
// message before any tool runs.
std::expected<void, std::string> check_queue_name(std::string_view queue);

// Runs `lp`; the job id it names, if any.
asio::awaitable<std::expected<std::optional<std::string>, std::string>> print_lp(
    std::string queue, std::int64_t copies, std::vector<std::string> options, std::filesystem::path pdf_path);

// Polls the job every JOB_POLL_INTERVAL until it has left the queue, shows a fault, or `time_limit` is up.
asio::awaitable<std::expected<void, std::string>> wait_for_cups_job(std::string queue, std::string job_id,
                                                                    std::chrono::seconds time_limit);

// One poll: the job's block in `lpstat -W not-completed -l -o QUEUE`, empty once the job is gone.
asio::awaitable<std::expected<std::string, std::string>> cups_job_status(std::string queue,
                                                                         std::string job_id);

// ---- pure parts -----------------------------------------------------------------------------------

// The CUPS job options for a label profile: the printer's list for that profile, else its list for
// every profile, else the built-in list of a known profile, else none.
std::vector<std::string> options_for_label_profile(const config::DesktopPrinterConfig& printer,
                                                   std::string_view label_profile_id);
// The built-in options of the continuous-roll label profiles (23 options).
std::vector<std::string> continuous_roll_options(std::string_view page_size, std::string_view media,
                                                 std::string_view tape_length);
// The built-in options of the die-cut label profile (19 options).
std::vector<std::string> die_cut_options();

// The arguments of `lp`: -d QUEUE -n COPIES (at least 1), -o OPTION for each option, then the file.
std::vector<std::string> lp_file_args(std::string_view queue, std::int64_t copies,
                                      const std::vector<std::string>& options,
                                      const std::filesystem::path& file);
// The word after the first "is" that is followed by a word, without trailing full stops.
std::optional<std::string> parse_lp_job_id(std::string_view lp_output);
// The job's header line (starting with "JOB_ID ") and its TAB-indented detail lines, joined with line
// feeds; empty when no line starts with the job id and a blank.
std::string lpstat_job_block(std::string_view lpstat_output, std::string_view job_id);
// The text's words (split at Unicode white space) joined with single blanks.
std::string one_line(std::string_view text);
// The queue list of `lpstat -e` output: one printer per non-blank line, trimmed, in order.
std::vector<SystemPrinter> parse_system_printers(std::string_view lpstat_output);
// A string literal for messages: in double quotes, with \" \\ \t \r \n \0 and \u{hex} for other
// control characters.
std::string string_literal(std::string_view text);
// Leading and trailing Unicode white space removed.
std::string_view trim(std::string_view text);

}  // namespace printer
