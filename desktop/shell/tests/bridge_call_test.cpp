// What call a bridge message's text makes: members the arguments' text repeats go with the call as
// pointers into the arguments, for the readers of records; a message that repeats one of its own
// members is malformed.
#include "shell/bridge_call.h"

#include <support/json_parse.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

std::expected<ipc::Call, std::string> call_of(std::string_view text) {
  std::vector<json::json_pointer> repeated;
  auto parsed = json_parse::parse(text, repeated);
  return shell::read_call(std::move(parsed), repeated);
}

TEST(BridgeCall, RepeatedArgumentMembersGoWithTheCall) {
  struct Case {
    std::string text;
    json args;
    std::vector<std::string> repeated;
  };
  const Case cases[] = {
      {R"({"cmd":"c","args":{"request":{"method":"GET","path":"/x"}}})",
       json::parse(R"({"request":{"method":"GET","path":"/x"}})"),
       {}},
      {R"({"cmd":"c","args":{"request":{"method":"GET","path":"/x","method":"DELETE"}}})",
       json::parse(R"({"request":{"method":"DELETE","path":"/x"}})"),
       {"/request/method"}},
      {R"({"cmd":"c","args":{"p":{"list":[{"n":1},{"n":2,"n":3}],"m":{"k":1,"k":2}},"q":0,"q":1}})",
       json::parse(R"({"p":{"list":[{"n":1},{"n":3}],"m":{"k":2}},"q":1})"),
       {"/p/list/1/n", "/p/m/k", "/q"}},
      {R"({"cmd":"c","args":{"a/b":{"~":0,"~":1}}})", json::parse(R"({"a/b":{"~":1}})"), {"/a~1b/~0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto call = call_of(c.text);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->name, "c");
    EXPECT_EQ(call->payload.json, c.args);
    std::vector<std::string> pointers;
    for (const auto& pointer : call->payload.repeated) pointers.push_back(pointer.to_string());
    EXPECT_EQ(pointers, c.repeated);
    // Each pointer names a member of the arguments.
    for (const auto& pointer : call->payload.repeated) EXPECT_TRUE(call->payload.json.contains(pointer));
  }
}

TEST(BridgeCall, AMessageThatRepeatsItsOwnMembersIsMalformed) {
  const char* cases[] = {
      R"({"cmd":"a","args":{},"cmd":"b"})",           R"({"cmd":"c","args":{"x":1},"args":{"y":2}})",
      R"({"cmd":"c","bytes":"AA==","bytes":"AQ=="})", R"({"cmd":"c","args":{},"other":1,"other":2})",
      R"({"cmd":"c","args":{},"argsx":1,"argsx":2})", R"({"cmd":"c","args":{"a":1,"a":2},"cmd":"c"})",
  };
  for (const char* text : cases) {
    auto call = call_of(text);
    EXPECT_EQ(call ? "(a call)" : call.error(), shell::MALFORMED_CALL) << text;
  }
}

}  // namespace
