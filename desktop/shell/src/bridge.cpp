// The script bridge: a user script defines the bridge object at document start; its calls arrive as
// script messages with a reply, are checked (sender, name, grants) and go to a built-in or to the
// host's invoke handler. Answers travel back as JSON text; rejections as the plain error string.
//
// WebKit offers the message handler to every frame of the view, and to the windows the page opens
// (they share its user content), and says nothing of where a message came from. So each message
// carries a key that only the main window's top-frame bridge holds: the app-content scheme writes it
// into the HTML it serves to the main window (see scheme.cpp), and the bridge takes it from there.
// A frame of another origin, or a page in a window the app opened, posts without it and is refused.
#include "app_impl.h"

#include <jsc/jsc.h>

#include <support/json_parse.h>

#include "shell/bridge_call.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <unistd.h>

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
  // A page in a window that another page opened must not reach its opener's bridge.
  if (window.opener) window.opener = null;
  let KEY = "";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  // Every message goes out with the key: text after it, an object with it as a member.
  const post = (message) => {
    if (typeof message === "string") return handler.postMessage(KEY + message);
    if (typeof message === "object" && message !== null && !Array.isArray(message)) return handler.postMessage({ ...message, key: KEY });
    return handler.postMessage(message);
  };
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
  // Strings this long leave their message and travel in slices of their own, so that no single
  // message holds up the page or the host (an upload's base64 is tens of megabytes). A string with a
  // lone surrogate stays in the message text, where the host refuses it as before.
  const LONG = 256 * 1024;
  const SLICE = 1024 * 1024;
  // The message's JSON text with null in place of each long string, the strings and their paths.
  const encode = (command, args) => {
    if (typeof command !== "string") throw "the command name must be a string";
    let message;
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      message = { cmd: command, bytes: toBase64(bytes) };
    } else {
      message = { cmd: command, args: args === undefined || args === null ? {} : args };
    }
    const strings = [];
    const paths = [];
    // Each object or array being written, with its holder and its key there.
    const places = new Map();
    const keyIn = (holder, key) => (Array.isArray(holder) ? Number(key) : key);
    const text = JSON.stringify(message, function (key, value) {
      if (typeof value === "string") {
        if (value.length < LONG || !value.isWellFormed()) return value;
        const path = [keyIn(this, key)];
        for (let place = places.get(this); place && places.has(place[0]); place = places.get(place[0])) path.unshift(place[1]);
        strings.push(value);
        paths.push(path);
        return null;
      }
      if (typeof value === "object" && value !== null) places.set(value, [this, keyIn(this, key)]);
      return value;
    });
    return { text, strings, paths };
  };
  let sequence = 0;
  // Posts each long string's slices, one after the other's answer (the page draws in between), then
  // the message; resolves once all is posted, to the message's answer.
  const postSliced = async ({ text, strings, paths }) => {
    const id = ++sequence;
    for (let part = 0; part < strings.length; part++) {
      const value = strings[part];
      for (let at = 0; at < value.length; ) {
        let end = Math.min(at + SLICE, value.length);
        // A surrogate pair stays in one slice.
        if (end < value.length && (value.charCodeAt(end - 1) & 0xfc00) === 0xd800) end -= 1;
        const slice = { sequence: id, part, text: value.slice(at, end) };
        if (at === 0) slice.length = value.length;
        await post(slice);
        at = end;
      }
    }
    return { answer: post({ sequence: id, message: text, paths: JSON.stringify(paths) }) };
  };
  // Calls reach the host in the order they were made: while a sliced message is on its way, every
  // later call waits behind it.
  let waiting = 0;
  let posted = Promise.resolve();
  const send = (message) => {
    if (waiting === 0 && message.strings.length === 0) return post(message.text);
    waiting += 1;
    const sent = posted.then(() => (message.strings.length === 0 ? { answer: post(message.text) } : postSliced(message)));
    const done = () => {
      waiting -= 1;
    };
    posted = sent.then(done, done);
    return sent.then(({ answer }) => answer);
  };
  const invoke = (command, args) =>
    new Promise((resolve, reject) => {
      if (!handler) throw "the shell's message handler is missing";
      send(encode(command, args)).then((reply) => resolve(JSON.parse(reply)), (e) => reject(errorText(e)));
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
    // __post sends a raw message as the bridge would (for tests of what the host refuses).
    value: Object.freeze({
      invoke,
      listen,
      __emit: emit,
      // The key, from the first script of a page the shell serves to the main window.
      __key: (key) => {
        if (KEY === "" && typeof key === "string") KEY = key;
      },
      __post: (message) => (handler ? post(message) : Promise.reject("the shell's message handler is missing")),
    }),
    enumerable: true,
    configurable: false,
    writable: false,
  });
})();
)JS";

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

// A whole number member of a sliced message's object.
std::optional<std::int64_t> whole_member(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
  if (!jsc_value_is_number(member)) return std::nullopt;
  double number = jsc_value_to_double(member);
  if (!(number >= 0 && number <= 9007199254740991.0) || number != std::floor(number)) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using Bytes = std::unique_ptr<GBytes, BytesUnref>;

std::string_view view(const Bytes& bytes) {
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes.get(), &size);
  return {static_cast<const char*>(data), size};
}

// A text member of a sliced message's object, as UTF-8 (NUL characters included); nothing for a
// string with a lone surrogate, which the conversion would silently replace.
std::optional<Bytes> text_member(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) member = jsc_value_object_get_property(object, name);
  if (!jsc_value_is_string(member)) return std::nullopt;
  g_autoptr(JSCValue) whole = jsc_value_object_invoke_method(member, "isWellFormed", G_TYPE_NONE);
  if (!whole || !jsc_value_is_boolean(whole) || !jsc_value_to_boolean(whole)) return std::nullopt;
  return Bytes(jsc_value_to_string_as_bytes(member));
}

// A message of the sliced form: a slice of a long string (answered at once with null), or the
// message those strings belong to (its call, once put back together).
std::optional<std::expected<ipc::Call, std::string>> read_sliced(MessageSlices& slices, JSCValue* value) {
  auto sequence = whole_member(value, "sequence");
  if (!sequence) {
    slices.drop();
    return std::unexpected(MALFORMED_CALL);
  }
  if (g_autoptr(JSCValue) part = jsc_value_object_get_property(value, "part");
      !jsc_value_is_undefined(part)) {
    auto index = whole_member(value, "part");
    auto text = text_member(value, "text");
    std::size_t length = 0;
    if (g_autoptr(JSCValue) hint = jsc_value_object_get_property(value, "length");
        !jsc_value_is_undefined(hint)) {
      auto given = whole_member(value, "length");
      if (!given)
        index.reset();
      else
        length = static_cast<std::size_t>(*given);
    }
    if (!index || !text) {
      slices.drop();
      return std::unexpected(MALFORMED_CALL);
    }
    if (auto added = slices.add(*sequence, *index, view(*text), length); !added)
      return std::unexpected(MALFORMED_CALL);
    return std::nullopt;
  }
  auto message = text_member(value, "message");
  auto paths = text_member(value, "paths");
  if (!message || !paths) {
    slices.drop();
    return std::unexpected(MALFORMED_CALL);
  }
  std::vector<nlohmann::json::json_pointer> repeated;
  auto whole = slices.finish(*sequence, view(*message), view(*paths), repeated);
  if (!whole) return std::unexpected(MALFORMED_CALL);
  return read_call(std::move(*whole), repeated);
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

// 32 random bytes in hex.
std::string new_bridge_key() {
  unsigned char bytes[32];
  if (::getentropy(bytes, sizeof bytes) != 0) {
    std::perror("the bridge's key could not be made");
    std::abort();
  }
  constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (unsigned char byte : bytes) {
    key.push_back(digits[byte >> 4]);
    key.push_back(digits[byte & 15]);
  }
  return key;
}

// Whether a message came from the main frame's bridge; the key is taken off a text message.
bool take_key(const App::Impl& impl, JSCValue* value, std::string& text) {
  if (jsc_value_is_string(value)) {
    g_autofree char* whole = jsc_value_to_string(value);
    std::string_view view(whole);
    if (!view.starts_with(impl.bridge_key)) return false;
    text.assign(view.substr(impl.bridge_key.size()));
    return true;
  }
  if (!jsc_value_is_object(value) || jsc_value_is_array(value)) return false;
  g_autoptr(JSCValue) key = jsc_value_object_get_property(value, "key");
  if (!jsc_value_is_string(key)) return false;
  g_autofree char* given = jsc_value_to_string(key);
  return impl.bridge_key == given;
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
  // Only text and objects can make a call; anything else is refused as malformed, whoever sent it.
  bool call_form = jsc_value_is_string(value) || (jsc_value_is_object(value) && !jsc_value_is_array(value));
  std::string text_message;
  if (call_form && !take_key(impl, value, text_message)) {
    // A frame inside the page (another origin, perhaps), a page in a window the app opened, or a
    // script posting by itself.
    webkit_script_message_reply_return_error_message(message_reply, BRIDGE_KEY_REFUSAL);
    return TRUE;
  }
  std::expected<ipc::Call, std::string> call = std::unexpected(MALFORMED_CALL);
  if (jsc_value_is_string(value)) {
    std::vector<nlohmann::json::json_pointer> repeated;
    auto parsed = json_parse::parse(text_message, repeated);
    std::string().swap(text_message);
    call = read_call(std::move(parsed), repeated);
  } else if (jsc_value_is_object(value) && !jsc_value_is_array(value)) {
    auto sliced = read_sliced(state.slices, value);
    if (!sliced) {
      // A slice taken in: the page sends the next one on this answer.
      g_autoptr(JSCValue) null = jsc_value_new_null(jsc_value_get_context(value));
      webkit_script_message_reply_return_value(message_reply, null);
      return TRUE;
    }
    call = std::move(*sliced);
  }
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
  // The key is never written into this script: windows a page opens share it.
  return text::replace_all(text::replace_all(std::string(BRIDGE_SCRIPT), "@GLOBAL@", impl.bridge_global),
                           "@HANDLER@", MESSAGE_HANDLER);
}

// A sequence of slices that a page left unfinished goes with the page.
static void on_load_changed_drop_slices(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<WindowState*>(data)->slices.drop();
}

const std::string& bridge_key(App::Impl& impl) {
  if (impl.bridge_key.empty()) impl.bridge_key = new_bridge_key();
  return impl.bridge_key;
}

std::string with_bridge_key(const App::Impl& impl, std::string_view html) {
  std::string script = "<script>window." + impl.bridge_global + "&&window." + impl.bridge_global +
                       ".__key(\"" + impl.bridge_key + "\");document.currentScript.remove();</script>";
  // Right after <head> (or the doctype), so that it is the page's first script and the document
  // keeps its mode.
  auto lower = std::string(html);
  for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
  std::size_t at = 0;
  if (auto head = lower.find("<head"); head != std::string::npos) {
    if (auto end = lower.find('>', head); end != std::string::npos) at = end + 1;
  } else if (lower.starts_with("<!doctype")) {
    if (auto end = lower.find('>'); end != std::string::npos) at = end + 1;
  }
  std::string out(html.substr(0, at));
  out += script;
  out += html.substr(at);
  return out;
}

void connect_bridge(App::Impl& impl, WindowState& state) {
  (void)bridge_key(impl);
  g_signal_connect(state.window.web_view, "load-changed", G_CALLBACK(on_load_changed_drop_slices), &state);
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
