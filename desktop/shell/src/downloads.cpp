// Downloads: saved in the user's download folder under a free name, reported to the pages as
// "shell:download" events ({event: "started" | "finished" | "failed", url, path, error?}) and on
// standard error when they fail. A main-frame response the web view cannot show is downloaded instead
// of leaving the page for nothing; one that answers with an HTTP error (an expired link) is neither
// shown nor saved: the page stays and the failure is reported.
#include "app_impl.h"

#include "shell/downloads.h"
#include "text.h"

#include <libsoup/soup.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace shell {
namespace {

namespace fs = std::filesystem;

struct DownloadState {
  App::Impl* impl = nullptr;
  std::string path;  // the file reserved for it
  bool failed = false;
};

std::string download_url(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

// For the log: a download's query may hold its capability (a signature), which stays out of it.
std::string_view without_query(std::string_view url) { return url.substr(0, url.find_first_of("?#")); }

void log_failure(std::string_view url, const std::string& message) {
  std::string shown(without_query(url));
  std::fprintf(stderr, "download of %s failed: %s\n", shown.c_str(), message.c_str());
}

void report(App::Impl& impl, const std::string& url, const std::string& path, std::string_view event,
            const char* error) {
  nlohmann::json payload{{"event", event}, {"url", url}, {"path", path}};
  if (error) payload["error"] = error;
  deliver_event(impl, "shell:download", payload, std::nullopt);
}

void report(DownloadState& state, WebKitDownload* download, std::string_view event, const char* error) {
  report(*state.impl, download_url(download), state.path, event, error);
}

// Creates the first free name of the folder (O_EXCL, so two downloads never get the same one).
std::expected<fs::path, std::string> reserve(const fs::path& folder, const std::string& name) {
  for (unsigned n = 1; n < 10000; ++n) {
    fs::path candidate = folder / numbered_file_name(name, n);
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST)
      return std::unexpected(text::format("unable to create {}: {}", candidate.string(), g_strerror(errno)));
  }
  return std::unexpected(text::format("no free name for {} in {}", name, folder.string()));
}

void fail(DownloadState& state, WebKitDownload* download, const std::string& message) {
  log_failure(download_url(download), message);
  state.failed = true;
  report(state, download, "failed", message.c_str());
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  auto folder = download_directory();
  if (!folder) {
    fail(state, download, "there is no download folder: the home folder is unknown");
    webkit_download_cancel(download);
    return TRUE;
  }
  std::error_code error;
  fs::create_directories(*folder, error);
  auto path = reserve(*folder, safe_file_name(suggested ? suggested : ""));
  if (!path) {
    fail(state, download, path.error());
    webkit_download_cancel(download);
    return TRUE;
  }
  state.path = path->string();
  g_autofree char* uri = g_filename_to_uri(state.path.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, TRUE);  // the file is the one reserved above
  webkit_download_set_destination(download, uri);
  report(state, download, "started", nullptr);
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  if (state.failed) return;  // reported when it was cancelled
  if (!state.path.empty()) {
    std::error_code ignored;
    fs::remove(state.path, ignored);
  }
  fail(state, download, error ? error->message : "unknown error");
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  if (state.failed) return;
  state.impl->finished_downloads.insert(state.path);
  report(state, download, "finished", nullptr);
}

void free_state(gpointer data, GClosure*) { delete static_cast<DownloadState*>(data); }

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = new DownloadState;
  state->impl = static_cast<App::Impl*>(data);
  // The state goes with the download's last handler.
  g_signal_connect_data(download, "decide-destination", G_CALLBACK(on_decide_destination), state, free_state,
                        GConnectFlags{});
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
}

bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  char* disposition = nullptr;
  if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

gboolean on_decide_response(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto& state = *static_cast<WindowState*>(data);
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  const char* uri = webkit_uri_response_get_uri(response);
  if (is_app_content(*state.impl, uri)) return FALSE;
  // Shown, the error would replace the app's page; downloaded, it would be saved as the file asked for.
  // A window the page opened shows it like a browser would.
  if (guint status = webkit_uri_response_get_status_code(response); status >= 400 && !state.opened_by_page) {
    webkit_policy_decision_ignore(decision);
    std::string message = text::format("the server answered {} {}", status, soup_status_get_phrase(status));
    log_failure(uri ? uri : "", message);
    report(*state.impl, uri ? uri : "", "", "failed", message.c_str());
    return TRUE;
  }
  if (!is_attachment(response) && webkit_response_policy_decision_is_mime_type_supported(response_decision))
    return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

}  // namespace

void connect_downloads(App::Impl& impl) {
  g_signal_connect(impl.web_context, "download-started", G_CALLBACK(on_download_started), &impl);
}

void connect_download_policy(App::Impl&, WindowState& state) {
  g_signal_connect(state.window.web_view, "decide-policy", G_CALLBACK(on_decide_response), &state);
}

}  // namespace shell
