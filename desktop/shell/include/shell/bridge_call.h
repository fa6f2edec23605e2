#pragma once
// The call that one bridge message describes: `{"cmd": name, "args": value}`, or
// `{"cmd": name, "bytes": base64}` for a binary payload.
#include <support/ipc.h>

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <span>
#include <string>

namespace shell {

inline constexpr const char* MALFORMED_CALL = "malformed command call: expected the bridge's message";

// The call of `message` (nothing: its text was not JSON). `repeated` lists the members the message's
// text gave more than once: those inside the arguments go with the call, for the readers of records
// to refuse; a repeated member of the message itself makes it malformed.
std::expected<ipc::Call, std::string> read_call(std::optional<nlohmann::json> message,
                                                std::span<const nlohmann::json::json_pointer> repeated);

}  // namespace shell
