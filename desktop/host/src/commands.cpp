/*
 * Routes each call by its name to a handler and turns what the handler yields into one ipc::Result
 * for the responder. A table pairs every name with either a plain function, which runs inside the
 * dispatcher call, or a coroutine, which is spawned on the shared runtime and answers when it
 * finishes. Handlers that need arguments decode them through read_argument first, so a malformed
 * payload is rejected before the handler's real work starts. The application handle and state
 * travel by reference through all of this, into coroutines that can outlive the dispatcher call
 * too.
 */
#include "commands.h"

#include "api_client.h"
#include "config.h"
#include "desktop_auth.h"
#include "printer.h"

#include <support/json_reader.h>
#include <support/runtime.h>

#include <cassert>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace commands {

namespace {

using Read = std::function<std::expected<nlohmann::json, std::string>(const nlohmann::json&)>;

// The members of the argument `key` that the call's text repeated, as pointers into the argument.
std::vector<nlohmann::json::json_pointer> repeated_in(const ipc::Payload& payload, std::string_view key) {
  std::vector<nlohmann::json::json_pointer> inside;
  for (const auto& member : payload.repeated) {
    std::vector<std::string> tokens;
    // Walking up through the parents collects the tokens leaf first, so the argument's own name
    // ends up at the back. For key "request", the pointer /request/headers/accept gives [accept,
    // headers, request] and is stored below as /headers/accept.
    for (auto up = member; !up.empty(); up = up.parent_pointer()) tokens.push_back(up.back());
    // A single token means the argument itself was repeated, not something inside it, and would
    // leave an empty relative pointer, so it is skipped like the members of other arguments.
    if (tokens.size() < 2 || tokens.back() != key) continue;
    nlohmann::json::json_pointer relative;
    for (auto token = std::next(tokens.rbegin()); token != tokens.rend(); ++token) relative /= *token;
    inside.push_back(std::move(relative));
  }
  return inside;
}

// The argument `key` of `command`, decoded by `decode` (whose error is the reader's cause) with the
// members its text repeated. Every failure reads "invalid args `{key}` for command `{command}`: {cause}".
template <class Decode>
auto read_argument(const ipc::Payload& payload, std::string_view command, std::string_view key, Decode decode)
    -> decltype(decode(payload.json, {})) {
  const auto reject = [&](const std::string& cause) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: " + cause);
  };
  // A bytes payload has no named members to look in, so this has to be settled before the JSON is
  // touched.
  if (payload.is_bytes) {
    return reject("command " + std::string(command) + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  const auto& args = payload.json;
  const auto it = args.is_object() ? args.find(key) : args.end();
  // Arguments that are null, an array or a scalar get the same "missing required key" answer as an
  // object without the key.
  if (!args.is_object() || it == args.end()) {
    return reject("command " + std::string(command) + " missing required key " + std::string(key));
  }
  // The decoder sees only the argument's value, which is why the repeated members were made
  // relative to it.
  auto value = decode(*it, repeated_in(payload, key));
  if (!value) return reject(value.error());
  return value;
}

ipc::Result to_result(std::expected<std::string, std::string> value) {
  if (!value) return std::unexpected(std::move(value.error()));
  return nlohmann::ordered_json(std::move(*value));
}

ipc::Result to_result(std::expected<config::DesktopConfigView, std::string> view) {
  if (!view) return std::unexpected(std::move(view.error()));
  return config::to_json(*view);
}

// A command that succeeds without a value answers JSON null, so the caller can still tell success
// from an error.
ipc::Result to_null_result(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return nullptr;
}

// ---- main-thread commands ----------------------------------------------------------------------

using MainCommand = ipc::Result (*)(const ipc::Call&, const AppHandle&, AppState&);

ipc::Result get_backend_origin(const ipc::Call&, const AppHandle& app, AppState&) {
  return to_result(config::get_backend_origin(app));
}

ipc::Result set_backend_origin(const ipc::Call& call, const AppHandle& app, AppState&) {
  // The list of repeated members is ignored here because a string has no members.
  auto origin = read_argument(call.payload, call.name, "origin",
                              [](const nlohmann::json& value, std::span<const nlohmann::json::json_pointer>) {
                                return json_reader::from_json<std::string>(value);
                              });
  if (!origin) return std::unexpected(std::move(origin.error()));
  // The answer is the origin in its normalized form, which can differ from the text that was sent.
  return to_result(config::set_backend_origin(app, *origin));
}

ipc::Result reset_backend_origin(const ipc::Call&, const AppHandle& app, AppState&) {
  return to_result(config::reset_backend_origin(app));
}

ipc::Result get_desktop_printing_config(const ipc::Call&, const AppHandle& app, AppState&) {
  return to_result(printer::get_desktop_printing_config(app));
}

ipc::Result save_desktop_printing_config(const ipc::Call& call, const AppHandle& app, AppState&) {
  auto printing = read_argument(call.payload, call.name, "printing", config::read_desktop_printing_config);
  if (!printing) return std::unexpected(std::move(printing.error()));
  return to_result(printer::save_desktop_printing_config(app, std::move(*printing)));
}

// A sign-in in progress notices the new generation itself and stops.
ipc::Result cancel_desktop_auth(const ipc::Call&, const AppHandle&, AppState& state) {
  // Answers at once without waiting for the sign-in to stop. With no sign-in running, the counter
  // still moves on and the answer is the same null.
  state.auth_generation->fetch_add(1);
  return nullptr;
}

// ---- task commands -----------------------------------------------------------------------------
// Free coroutines taking their state as parameters (a capturing lambda coroutine would lose its
// captures with the lambda).

asio::awaitable<ipc::Result> start_desktop_auth(ipc::Call, const AppHandle& app, AppState& state) {
  co_return to_null_result(co_await desktop_auth::start_desktop_auth(app, state));
}

// Takes the request's body out of the call's arguments: an upload's body is tens of megabytes, and
// the reader would copy it.
std::optional<nlohmann::json> take_request_body(ipc::Payload& payload) {
  // Every shape that does not fit returns nullopt and leaves the payload as it was, so
  // read_argument still sees the problem and words the error.
  if (payload.is_bytes || !payload.json.is_object()) return std::nullopt;
  auto request = payload.json.find("request");
  if (request == payload.json.end() || !request->is_object()) return std::nullopt;
  auto body = request->find("body");
  if (body == request->end()) return std::nullopt;
  // A body given as null is taken as well: the result then holds a JSON null, which is not the
  // same as nullopt.
  std::optional<nlohmann::json> taken(std::move(*body));
  // The move leaves a null member behind. Erasing it makes the reader see a request without a body
  // instead of one whose body is null.
  request->erase(body);
  return taken;
}

asio::awaitable<ipc::Result> desktop_api_request(ipc::Call call, const AppHandle&, AppState& state) {
  // Must come before read_argument, which would otherwise decode the body along with the rest of
  // the request.
  auto body = take_request_body(call.payload);
  auto request = read_argument(call.payload, call.name, "request", api_client::read_desktop_api_request);
  if (!request) co_return std::unexpected(std::move(request.error()));
  // Put back only when one was taken, so a request without a body keeps what the reader gave it.
  if (body) request->body = std::move(*body);
  assert(state.api && "the setup hook creates the API client before any command");
  auto response = co_await state.api->send(std::move(*request));
  if (!response) co_return std::unexpected(std::move(response.error()));
  co_return api_client::to_json(std::move(*response));
}

asio::awaitable<ipc::Result> print_desktop_label_pdf(ipc::Call call, const AppHandle& app, AppState&) {
  auto request = read_argument(call.payload, call.name, "request", printer::read_desktop_label_print_request);
  if (!request) co_return std::unexpected(std::move(request.error()));
  co_return to_null_result(co_await printer::print_desktop_label_pdf(app, std::move(*request)));
}

asio::awaitable<ipc::Result> list_system_printers(ipc::Call, const AppHandle&, AppState&) {
  auto printers = co_await printer::list_system_printers();
  if (!printers) co_return std::unexpected(std::move(printers.error()));
  // Starts as an explicit array so that a system without printers answers [] and not null.
  auto out = nlohmann::ordered_json::array();
  for (const auto& system_printer : *printers)
    out.push_back(nlohmann::ordered_json(printer::to_json(system_printer)));
  co_return out;
}

using TaskCommand = asio::awaitable<ipc::Result> (*)(ipc::Call, const AppHandle&, AppState&);

// Runs one task command and answers exactly once, also when the handler throws.
asio::awaitable<void> run_task(TaskCommand command, ipc::Call call, const AppHandle& app, AppState& state,
                               ipc::Responder respond) {
  // Copied first because the call is moved into the handler, and the catch block still needs the
  // name.
  std::string name = call.name;
  ipc::Result result;
  try {
    result = co_await command(std::move(call), app, state);
  } catch (const std::exception& e) {
    result = std::unexpected("command " + name + " failed: " + e.what());
  }
  // Stands outside the try block, so an exception from the responder is not caught above and
  // turned into a second answer.
  respond(std::move(result));
}

// Exactly one of the two pointers is set in each row. The dispatcher tests `main` and otherwise
// calls `task` without a check, so a row with neither would call a null pointer.
struct Entry {
  MainCommand main = nullptr;
  TaskCommand task = nullptr;
};

// Built once, on first use, and constant afterwards. A new command needs a row here, with its
// handler in the field that matches its signature.
const std::map<std::string, Entry, std::less<>>& command_table() {
  static const std::map<std::string, Entry, std::less<>> table = {
      {"get_backend_origin", {.main = get_backend_origin}},
      {"set_backend_origin", {.main = set_backend_origin}},
      {"reset_backend_origin", {.main = reset_backend_origin}},
      {"get_desktop_printing_config", {.main = get_desktop_printing_config}},
      {"save_desktop_printing_config", {.main = save_desktop_printing_config}},
      {"cancel_desktop_auth", {.main = cancel_desktop_auth}},
      {"start_desktop_auth", {.task = start_desktop_auth}},
      {"desktop_api_request", {.task = desktop_api_request}},
      {"print_desktop_label_pdf", {.task = print_desktop_label_pdf}},
      {"list_system_printers", {.task = list_system_printers}},
  };
  return table;
}

}  // namespace

ipc::Dispatcher make_dispatcher(const AppHandle& app, AppState& state) {
  return [&app, &state](ipc::Call call, ipc::Responder respond) -> bool {
    const auto& table = command_table();
    const auto it = table.find(call.name);
    // Returning false means the responder was not used, so the caller still owes the answer.
    if (it == table.end()) return false;
    if (it->second.main) {
      respond(it->second.main(call, app, state));
    } else {
      // run_task takes the call and the responder by value, so the coroutine owns them after this
      // function has returned; only the application handle and state stay references.
      runtime::shared().spawn(run_task(it->second.task, std::move(call), app, state, std::move(respond)));
    }
    return true;
  };
}

std::string not_found_message(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void invoke(const ipc::Dispatcher& dispatcher, ipc::Call call, ipc::Responder respond) {
  // The dispatcher takes the call over even when it declines it, so the name is saved for the
  // message. The responder is passed without a move because it may be needed again here.
  std::string name = call.name;
  if (!dispatcher(std::move(call), respond)) respond(std::unexpected(not_found_message(name)));
}

}  // namespace commands
