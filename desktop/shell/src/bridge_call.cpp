/*
 * Turns a page's already parsed message into an ipc::Call, or into MALFORMED_CALL. It checks the
 * message's shape first, then the repeated members, then fills the payload from "bytes" or,
 * failing that, from "args". Nothing is moved out of the message until the checks have passed.
 */
#include "shell/bridge_call.h"

#include <glib.h>

#include <string_view>
#include <utility>
#include <vector>

namespace shell {

std::expected<ipc::Call, std::string> read_call(std::optional<nlohmann::json> parsed,
                                                std::span<const nlohmann::json::json_pointer> repeated) {
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") || !(*parsed)["cmd"].is_string())
    return std::unexpected(MALFORMED_CALL);
  // Repeated members inside the arguments, as pointers into them ("args" needs no escaping); any
  // other is one of the message's own.
  constexpr std::string_view ARGS = "/args";
  std::vector<nlohmann::json::json_pointer> inside;
  for (const auto& member : repeated) {
    // "/args/a/b" is kept as "/a/b"; "/args", "/cmd" and "/argsx/a" each refuse the whole call.
    std::string text = member.to_string();
    if (!text.starts_with(ARGS) || text.size() == ARGS.size() || text[ARGS.size()] != '/')
      return std::unexpected(MALFORMED_CALL);
    inside.emplace_back(text.substr(ARGS.size()));
  }
  nlohmann::json& message = *parsed;
  ipc::Call call;
  call.name = message["cmd"].get<std::string>();
  // A string "bytes" wins over "args", whose repeated members are then dropped; a "bytes" of
  // another type falls through to "args".
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_string()) {
    gsize length = 0;
    guchar* decoded = g_base64_decode(bytes->get_ref<const std::string&>().c_str(), &length);
    call.payload.is_bytes = true;
    call.payload.json = nullptr;
    call.payload.bytes.assign(decoded, decoded + length);
    g_free(decoded);
  } else if (auto args = message.find("args"); args != message.end()) {
    call.payload.json = std::move(*args);
    call.payload.repeated = std::move(inside);
  }
  return call;
}

}  // namespace shell
