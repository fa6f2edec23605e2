/*
 * Drives the dispatcher built by commands::make_dispatcher over an AppHandle and an AppState of
 * its own, and compares each answer as one line of text. A call goes in as a name and a payload,
 * and the result comes back through a callback. `call` requires that callback to have run when the
 * dispatcher returns, while `call_task` waits for it and notes which thread ran it. The fixture
 * points the application at a temporary folder whose `config` subfolder does not exist yet, so its
 * absence afterwards shows that a refused call wrote nothing.
 */
#include "commands.h"

#include "../../support/tests/test_servers.h"
#include "config.h"

#include <support/json_parse.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kDefault(config::DEFAULT_BACKEND_ORIGIN);

// Leaves `repeated` as it is by default: a json value built in C++ holds one value per key and
// cannot show that a member was given twice. Cases about repeated members need args_text.
ipc::Payload args(json value) {
  ipc::Payload payload;
  payload.json = std::move(value);
  return payload;
}

// The arguments as the page's text gave them, with the members it repeated.
ipc::Payload args_text(std::string_view text) {
  ipc::Payload payload;
  payload.json = json_parse::parse(text, payload.repeated).value();
  return payload;
}

// `json` stays at its default here; `is_bytes` is what marks the payload, and a command that needs
// an argument has a message of its own for it.
ipc::Payload bytes_payload() {
  ipc::Payload payload;
  payload.is_bytes = true;
  payload.bytes = {0x25, 0x50, 0x44, 0x46};
  return payload;
}

// A success is dumped as JSON, so a string answer comes back in quotes and an empty answer as
// null. No such text can start with "rejected: ", which keeps the two outcomes apart in one
// comparison.
std::string text_of(const ipc::Result& result) {
  return result ? result->dump() : "rejected: " + result.error();
}

class Commands : public ::testing::Test {
 protected:
  // mkdtemp writes the final name into the array it is given, so the pattern has to be a writable
  // local. The dispatcher is made last, once the directories and the API client it works with are
  // set.
  void SetUp() override {
    char pattern[] = "/tmp/trovena-commands-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    app_.config_dir = [this]() -> std::expected<fs::path, std::string> { return root_ / "config"; };
    app_.log_dir = []() -> std::optional<fs::path> { return std::nullopt; };
    state_.api = api_client::DesktopApiClient::create(root_ / "config" / "config.json").value();
    dispatch_ = commands::make_dispatcher(app_, state_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A main-thread command: it must have answered when the dispatcher returns.
  std::string call(const std::string& name, ipc::Payload payload = {}) {
    std::optional<ipc::Result> answer;
    const bool taken =
        dispatch_({name, std::move(payload)}, [&](ipc::Result result) { answer = std::move(result); });
    EXPECT_TRUE(taken) << name;
    // `answer` is filled by the callback alone. A command that moved to another thread would leave
    // it empty here and fail the comparison with this text, without any waiting.
    if (!answer) return "(no answer when the dispatcher returned)";
    return text_of(*answer);
  }

  // A task command: the answer arrives later, from a thread of the runtime.
  struct Answer {
    std::string text;
    bool from_another_thread = false;
  };
  Answer call_task(const std::string& name, ipc::Payload payload = {}) {
    // The callback holds a share of the promise, so an answer that comes after the wait below has
    // given up still has a promise to set.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answered = promise->get_future();
    const bool taken = dispatch_(
        {name, std::move(payload)}, [promise, caller = std::this_thread::get_id()](ipc::Result result) {
          // `caller` was captured while the lambda was made, on the thread that calls the
          // dispatcher; the other id is taken where the callback runs. They differ only if the
          // answer came from elsewhere.
          promise->set_value({text_of(result), std::this_thread::get_id() != caller});
        });
    EXPECT_TRUE(taken) << name;
    // A command that never answers fails its test after a minute instead of hanging the run;
    // from_another_thread is then false.
    if (answered.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {"(no answer)"};
    return answered.get();
  }

  fs::path root_;
  AppHandle app_;
  AppState state_;
  ipc::Dispatcher dispatch_;
};

// Names are matched exactly: an extra letter, a capital, a trailing blank and the empty name are
// all declined. The dispatcher declines by returning false without touching the callback, and
// commands::invoke turns that into a rejection naming the command.
TEST_F(Commands, NamesOutsideTheTableAreDeclinedAndRejectedAsNotFound) {
  for (const std::string name :
       {"get_backend_origins", "Get_backend_origin", "get_backend_origin ", "", "shell:exit"}) {
    bool answered = false;
    EXPECT_FALSE(dispatch_({name, {}}, [&](ipc::Result) { answered = true; })) << name;
    EXPECT_FALSE(answered) << name;

    std::optional<ipc::Result> rejection;
    commands::invoke(dispatch_, {name, {}}, [&](ipc::Result result) { rejection = std::move(result); });
    ASSERT_TRUE(rejection);
    EXPECT_EQ(text_of(*rejection), "rejected: Command " + name + " not found");
  }
  EXPECT_FALSE(fs::exists(root_ / "config")) << "no handler ran";
}

// Reading the arguments fails before the handler is entered, and the message names both the
// argument and the command. Keys are case-sensitive, so `Origin` counts as a missing `origin`,
// while a null is present but of the wrong type. Faults deeper in a value, such as a printer
// without `external_id`, carry the reader's message after the same prefix.
TEST_F(Commands, ArgumentErrors) {
  const struct {
    const char* command;
    ipc::Payload payload;
    std::string rejection;
  } cases[] = {
      {"set_backend_origin", args(json::object()),
       "invalid args `origin` for command `set_backend_origin`: command set_backend_origin missing required "
       "key "
       "origin"},
      {"set_backend_origin", args({{"origin", 5}}),
       "invalid args `origin` for command `set_backend_origin`: invalid type: integer `5`, expected a "
       "string"},
      {"set_backend_origin", args({{"origin", nullptr}}),
       "invalid args `origin` for command `set_backend_origin`: invalid type: null, expected a string"},
      {"set_backend_origin", args({{"Origin", "https://example.com"}}),
       "invalid args `origin` for command `set_backend_origin`: command set_backend_origin missing required "
       "key "
       "origin"},
      {"set_backend_origin", bytes_payload(),
       "invalid args `origin` for command `set_backend_origin`: command set_backend_origin expected a value "
       "for key "
       "origin but the IPC call used a bytes payload"},
      {"save_desktop_printing_config",
       args({{"printing", {{"printers", json::array({{{"name", "n"}, {"system_name", "s"}}})}}}}),
       "invalid args `printing` for command `save_desktop_printing_config`: missing field `external_id`"},
      {"save_desktop_printing_config", args({{"printing", json::array()}}),
       "invalid args `printing` for command `save_desktop_printing_config`: invalid type: sequence, expected "
       "struct "
       "DesktopPrintingConfig"},
      {"save_desktop_printing_config", args({{"printing", {{"printers", json::array({7})}}}}),
       "invalid args `printing` for command `save_desktop_printing_config`: invalid type: integer `7`, "
       "expected struct "
       "DesktopPrinterConfig"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.payload), "rejected: " + c.rejection) << c.command;
  EXPECT_FALSE(fs::exists(root_ / "config")) << "no handler ran";
}

// Arguments a command does not take are ignored, even when they have the wrong type or the payload
// is bytes. The refusal of ftp comes from the handler itself and so has no "invalid args" prefix.
TEST_F(Commands, OriginCommandsRunOnTheCallersThreadWithTheirOwnResults) {
  EXPECT_EQ(call("get_backend_origin", args({{"junk", 1}, {"origin", 5}})), json(kDefault).dump());
  EXPECT_EQ(call("get_backend_origin", bytes_payload()), json(kDefault).dump());
  EXPECT_EQ(call("set_backend_origin", args({{"origin", "ftp://example.com"}, {"extra", true}})),
            "rejected: Backend server must start with http:// or https://.");
  // The blanks and the slash are removed, and port 3810 on a loopback name, the web UI's
  // development server, is stored as port 3800. The answer is the stored origin, not the one
  // passed in.
  EXPECT_EQ(call("set_backend_origin", args({{"origin", " http://localhost:3810/ "}})),
            json("http://localhost:3800").dump());
  EXPECT_EQ(call("get_backend_origin"), json("http://localhost:3800").dump());
  EXPECT_EQ(call("reset_backend_origin", args({{"origin", "https://ignored.example"}})),
            json(kDefault).dump());
  // Reset answers with the default origin but stores none, so the file does not pin the default as
  // a chosen value.
  EXPECT_EQ(config::read_config(root_ / "config" / "config.json").value().backend_origin, std::nullopt);
}

// The counter moves from 0 to 2 over two calls although no sign-in is running: cancelling is
// unconditional and is not folded into an earlier cancel.
TEST_F(Commands, CancellingASignInAdvancesTheGenerationEveryTime) {
  EXPECT_EQ(state_.auth_generation->load(), 0u);
  EXPECT_EQ(call("cancel_desktop_auth"), "null");
  EXPECT_EQ(call("cancel_desktop_auth", args({{"anything", "at all"}})), "null");
  EXPECT_EQ(state_.auth_generation->load(), 2u);
}

// Even a call that fails on its arguments is answered from another thread, so a caller of these
// commands can rely on one way of being answered. An array as the payload has no keys and reads as
// a missing `request`.
TEST_F(Commands, TaskCommandsReadTheirArgumentsAndAnswerOnTheRuntime) {
  const struct {
    const char* command;
    ipc::Payload payload;
    std::string rejection;
  } cases[] = {
      {"desktop_api_request", args(json::object()),
       "invalid args `request` for command `desktop_api_request`: command desktop_api_request missing "
       "required key "
       "request"},
      {"print_desktop_label_pdf", bytes_payload(),
       "invalid args `request` for command `print_desktop_label_pdf`: command print_desktop_label_pdf "
       "expected a "
       "value for key request but the IPC call used a bytes payload"},
      {"print_desktop_label_pdf", args(json::array()),
       "invalid args `request` for command `print_desktop_label_pdf`: command print_desktop_label_pdf "
       "missing "
       "required key request"},
  };
  for (const auto& c : cases) {
    const auto answer = call_task(c.command, c.payload);
    EXPECT_EQ(answer.text, "rejected: " + c.rejection);
    EXPECT_TRUE(answer.from_another_thread) << c.command;
  }
}

// A member given twice inside an argument is refused as the configuration reader refuses it in its
// file, before the handler runs: the last value does not silently win.
TEST_F(Commands, MembersGivenTwiceInsideAnArgumentAreRefused) {
  // The cases are kept as text because the repetition has to survive parsing: args_text passes on
  // the list of repeated members beside the parsed value.
  const struct {
    const char* command;
    const char* text;
    std::string rejection;
  } cases[] = {
      {"desktop_api_request", R"({"request": {"method": "GET", "path": "/user", "method": "DELETE"}})",
       "invalid args `request` for command `desktop_api_request`: duplicate field `method`"},
      {"desktop_api_request",
       R"({"request": {"method": "POST", "path": "/x", "body": {}, "body": {"a": 1}}})",
       "invalid args `request` for command `desktop_api_request`: duplicate field `body`"},
      {"print_desktop_label_pdf", R"({"request": {"printer_external_id": "a", "printer_external_id": "b"}})",
       "invalid args `request` for command `print_desktop_label_pdf`: duplicate field `printer_external_id`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_task(c.command, args_text(c.text)).text, "rejected: " + c.rejection) << c.text;
  }
  // The same rule holds for a command answered on the caller's thread, and at depth: the repeated
  // `name` sits in a printer inside a list.
  EXPECT_EQ(call("save_desktop_printing_config",
                 args_text(R"({"printing": {"printers": [{"external_id": "e", "name": "n", "system_name": "s",
                               "name": "m"}]}})")),
            "rejected: invalid args `printing` for command `save_desktop_printing_config`: duplicate field "
            "`name`");
  EXPECT_FALSE(fs::exists(root_ / "config")) << "no handler ran";
  // Inside a map, and in the body the service gets, the last value still wins.
  EXPECT_TRUE(
      call("save_desktop_printing_config",
           args_text(R"({"printing": {"printers": [{"external_id": "e", "name": "n", "system_name": "s",
                                 "capabilities": {"c": 1, "c": 2}}]}})"))
          .find("\"c\":2") != std::string::npos);
}

TEST_F(Commands, AnApiRequestSendsItsBodyAsGiven) {
  // Written by the server's thread and read here only after the answer has arrived, by which time
  // the handler for that request has stored the body.
  std::string received;
  auto server = std::make_unique<httplib::Server>();
  server->Post(".*", [&received](const httplib::Request& request, httplib::Response& response) {
    received = request.body;
    response.set_content("{}", "application/json");
  });
  test_servers::Running running(std::move(server));
  // The gateway finds the server through the configuration file, so the origin must be stored
  // before the first request is made.
  ASSERT_EQ(call("set_backend_origin", args({{"origin", running.origin()}})), json(running.origin()).dump());

  const std::string data(3 << 20, 'Q');  // an upload's size class: the body is moved along, not copied
  // Objects and arrays must arrive as the compact dump of the value, with quotes escaped once. A
  // null body is sent as no text at all, not as the word null.
  const struct {
    json body;
    std::string sent;
  } cases[] = {
      {{{"file", {{"filename", "a \"b\".png"}, {"data", data}}}},
       json({{"file", {{"filename", "a \"b\".png"}, {"data", data}}}}).dump()},
      {json::array({1, "two"}), R"([1,"two"])"},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    // The null case expects an empty body, so the marker tells a request that arrived empty from
    // one that never reached the server.
    received = "(nothing)";
    const json request = {{"method", "POST"}, {"path", "/databases/1/uploads"}, {"body", c.body}};
    const auto answer = call_task("desktop_api_request", args({{"request", request}}));
    EXPECT_EQ(json::parse(answer.text).at("status"), 200) << answer.text;
    EXPECT_EQ(received, c.sent);
  }
  // A malformed request is still the reader's to refuse, body or not.
  EXPECT_EQ(call_task("desktop_api_request", args({{"request", {{"body", 1}}}})).text,
            "rejected: invalid args `request` for command `desktop_api_request`: missing field `method`");
}

}  // namespace
