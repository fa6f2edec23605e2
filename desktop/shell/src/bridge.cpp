// The script bridge: a user script defines the bridge object at document start; its calls arrive as
// script messages with a reply, are checked (sender, name, grants) and go to a built-in or to the
// host's invoke handler. Answers travel back as JSON text; rejections as the plain error string.
#include "app_impl.h"

#include <jsc/jsc.h>

#include <support/json_parse.h>

#include <cstdio>
#include <optional>

#include "text.h"

namespace shell {
namespace {

constexpr const char* MESSAGE_HANDLER = "shell";

// The page side. WebKit rejects with an Error whose message is the C string the shell gave, so the
// shell sends the error as a JSON string literal (a NUL byte inside it survives as "\u0000") and the
// page turns it back into the plain string.
constexpr std::string_view BRIDGE_SCRIPT = R"JS((() => {
  const GLOBAL = "@GLOBAL@";
  if (Object.prototype.hasOwnProperty.call(window, GLOBAL)) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  const decoded = (message) => {
    try {
      const text = JSON.parse(message);
      if (typeof text === "string") return text;
    } catch {}
    return message;
  };
  const errorText = (e) => (typeof e === "string" ? e : e && typeof e.message === "string" ? decoded(e.message) : String(e));
  const toBase64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const encode = (command, args) => {
    if (typeof command !== "string") throw "the command name must be a string";
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return JSON.stringify({ cmd: command, bytes: toBase64(bytes) });
    }
    return JSON.stringify({ cmd: command, args: args === undefined || args === null ? {} : args });
  };
  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      if (!handler) throw "the shell's message handler is missing";
      handler.postMessage(encode(command, args)).then((reply) => resolve(JSON.parse(reply)), (e) => reject(errorText(e)));
    }).catch((e) => Promise.reject(errorText(e)));
  const listeners = new Map();
  const listen = (event, callback) => {
    if (typeof callback !== "function") return Promise.reject("the event handler must be a function");
    return invoke("shell:event_listen", { event }).then(() => {
      const entry = { callback };
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(entry);
      return () => {
        const current = listeners.get(event);
        if (!current) return;
        current.delete(entry);
        if (current.size === 0) listeners.delete(event);
      };
    });
  };
  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of [...set]) {
      try {
        entry.callback(payload);
      } catch (e) {
        console.error(e);
      }
    }
  };
  Object.defineProperty(window, GLOBAL, {
    value: Object.freeze({ invoke, listen, __emit: emit }),
    enumerable: true,
    configurable: false,
    writable: false,
  });
})();
)JS";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The reply of one call, answered exactly once on the main thread. Dropped unanswered, it rejects.
struct Reply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::string command;
  std::atomic<bool> answered{false};

  void answer(const ipc::Result& result) {
    if (result) {
      std::string text = result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      std::string text =
          nlohmann::json(result.error()).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
  }
  void release() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

struct ReplyJob {
  std::shared_ptr<Reply> reply;
  ipc::Result result;
};

gboolean run_reply_job(gpointer data) {
  auto* job = static_cast<ReplyJob*>(data);
  job->reply->answer(job->result);
  return G_SOURCE_REMOVE;
}

void free_reply_job(gpointer data) { delete static_cast<ReplyJob*>(data); }

gboolean release_reply(gpointer data) {
  auto* reply = static_cast<Reply*>(data);
  if (!reply->answered.exchange(true))
    reply->answer(std::unexpected(text::format("command {} ended without an answer", reply->command)));
  reply->release();
  delete reply;
  return G_SOURCE_REMOVE;
}

ipc::Responder make_responder(WebKitScriptMessageReply* message_reply, JSCContext* context,
                              std::string command) {
  auto* raw = new Reply;
  raw->reply = webkit_script_message_reply_ref(message_reply);
  raw->context = JSC_CONTEXT(g_object_ref(context));
  raw->command = std::move(command);
  // WebKit objects are released on the main thread, wherever the last copy of the responder goes.
  std::shared_ptr<Reply> reply(raw, [](Reply* r) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, release_reply, r, nullptr);
  });
  return [reply](ipc::Result result) {
    if (reply->answered.exchange(true)) return;
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_reply_job,
                               new ReplyJob{reply, std::move(result)}, free_reply_job);
  };
}

std::expected<ipc::Call, std::string> read_call(JSCValue* value) {
  if (!jsc_value_is_string(value))
    return std::unexpected("malformed command call: expected the bridge's message");
  std::optional<nlohmann::json> parsed;
  {
    g_autofree char* text = jsc_value_to_string(value);
    parsed = json_parse::parse(text);
  }
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") || !(*parsed)["cmd"].is_string())
    return std::unexpected("malformed command call: expected the bridge's message");
  nlohmann::json& message = *parsed;
  ipc::Call call;
  call.name = message["cmd"].get<std::string>();
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_string()) {
    gsize length = 0;
    guchar* decoded = g_base64_decode(bytes->get_ref<const std::string&>().c_str(), &length);
    call.payload.is_bytes = true;
    call.payload.json = nullptr;
    call.payload.bytes.assign(decoded, decoded + length);
    g_free(decoded);
  } else if (auto args = message.find("args"); args != message.end()) {
    call.payload.json = std::move(*args);
  }
  return call;
}

void dispatch(App::Impl& impl, WindowState& state, ipc::Call call, ipc::Responder respond) {
  std::string name = call.name;
  if (name.starts_with("shell:")) {
    auto it = impl.builtins.find(name);
    if (it == impl.builtins.end())
      return respond(std::unexpected(text::format("Command {} not found", name)));
    const Builtin& builtin = *it->second;
    if (auto allowed = check_permission(state.permissions, name, builtin.permission, state.window.label);
        !allowed)
      return respond(std::unexpected(allowed.error()));
    if (call.payload.is_bytes)
      return respond(
          std::unexpected(text::format("command {} expects a JSON object, not a bytes payload", name)));
    if (impl.options.automation && impl.served_calls.size() < 10000)
      impl.served_calls.push_back({{"name", name}, {"args", call.payload.json}});
    std::vector<std::string> scope;
    if (auto s = state.permissions.url_scopes.find(builtin.permission);
        s != state.permissions.url_scopes.end())
      scope = s->second;
    builtin.run(BuiltinCall{impl.app, state.window, name, std::move(call.payload.json), std::move(scope),
                            std::move(respond)});
    return;
  }
  bool taken = impl.invoke && impl.invoke(impl.app, std::move(call), respond);
  if (!taken) respond(std::unexpected(text::format("Command {} not found", name)));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* message_reply, gpointer data) {
  auto& state = *static_cast<WindowState*>(data);
  auto& impl = *state.impl;
  const char* page = webkit_web_view_get_uri(state.window.web_view);
  if (!is_app_content(impl, page)) {
    // Other pages get no bridge contract: the refusal is their Error's plain message.
    std::string refusal =
        text::format("commands are only accepted from the application's own pages, not from {}",
                     page ? page : "this page");
    webkit_script_message_reply_return_error_message(message_reply, refusal.c_str());
    return TRUE;
  }
  auto call = read_call(value);
  auto respond = make_responder(message_reply, jsc_value_get_context(value), call ? call->name : "");
  if (!call) {
    respond(std::unexpected(call.error()));
    return TRUE;
  }
  dispatch(impl, state, std::move(*call), std::move(respond));
  return TRUE;
}

}  // namespace

std::string bridge_script(const App::Impl& impl) {
  return replace_all(replace_all(std::string(BRIDGE_SCRIPT), "@GLOBAL@", impl.bridge_global), "@HANDLER@",
                     MESSAGE_HANDLER);
}

void connect_bridge(App::Impl& impl, WindowState& state) {
  webkit_user_content_manager_register_script_message_handler_with_reply(state.content, MESSAGE_HANDLER,
                                                                         nullptr);
  std::string signal = text::format("script-message-with-reply-received::{}", MESSAGE_HANDLER);
  g_signal_connect(state.content, signal.c_str(), G_CALLBACK(on_script_message), &state);
  std::string source = bridge_script(impl);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(state.content, script);
  webkit_user_script_unref(script);
}

}  // namespace shell
