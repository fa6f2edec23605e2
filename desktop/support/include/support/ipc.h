#pragma once
// The contract between the web-view shell and the host's command dispatcher, independent of the
// transport: the shell hands every call from the page to a Dispatcher; tests call it directly.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace ipc {

// A command's answer: the JSON result, or the plain string the page's promise is rejected with. The
// result keeps its members in the order they were added, so that a record reaches the page in its
// own key order.
using Result = std::expected<nlohmann::ordered_json, std::string>;

// Answers one call. It must be called exactly once, from any thread; the shell carries the answer
// back to the page on its own thread.
using Responder = std::function<void(Result)>;

// A call's arguments: a JSON object, or raw bytes when the page sent a binary payload.
struct Payload {
  nlohmann::json json = nlohmann::json::object();
  bool is_bytes = false;
  std::vector<std::uint8_t> bytes;
  // Members that the call's text gave more than once, as pointers into `json` (json_parse lists
  // them): the value keeps the last, and the readers of records refuse them.
  std::vector<nlohmann::json::json_pointer> repeated = {};
};

struct Call {
  std::string name;
  Payload payload;
};

// Returns false when the name is not one of its commands; the shell then rejects the call with
// "Command {} not found" and the responder is dropped unused.
using Dispatcher = std::function<bool(Call call, Responder respond)>;

// Sends an event with a JSON payload to every web view. Safe to call from any thread.
using EventSink = std::function<void(const std::string& name, const nlohmann::json& payload)>;

}  // namespace ipc
