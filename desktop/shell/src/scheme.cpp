// The app-content scheme: every request is answered from the embedded asset table.
#include "app_impl.h"

#include "shell/paths.h"

#include <libsoup/soup.h>

namespace shell {
namespace {

void free_bytes(gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }

// A document being loaded (a navigation or a frame asks for HTML first), not a fetch of the page's.
bool is_document_request(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* accept = headers ? soup_message_headers_get_one(headers, "Accept") : nullptr;
  return accept && g_str_has_prefix(accept, "text/html");
}

bool is_context_window(const App::Impl& impl, WebKitWebView* view) {
  for (const auto& state : impl.windows)
    if (state->window.web_view == view && view) return !state->opened_by_page;
  return false;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = resolve_request(impl.context.assets, path ? path : "/");
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::vector<std::uint8_t>(std::move(asset->bytes));
  // The documents of the context's windows get the bridge's key; those of windows the pages opened
  // do not.
  if (asset->content_type.starts_with("text/html") && is_document_request(request) &&
      is_context_window(impl, webkit_uri_scheme_request_get_web_view(request))) {
    std::string html =
        with_bridge_key(impl, std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    body->assign(html.begin(), html.end());
  }
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_bytes, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  std::string content_type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The page's fetch sees only these headers, not the response's MIME type.
  if (content_type.starts_with("text/") || content_type == "application/json" ||
      content_type == "image/svg+xml")
    content_type += "; charset=utf-8";
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Length", std::to_string(g_bytes_get_size(bytes)).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(App::Impl& impl) {
  (void)bridge_key(impl);
  auto data = data_dir(impl.context.identifier, process_environment());
  auto cache = cache_dir(impl.context.identifier, process_environment());
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitWebsiteDataManager* manager =
      data && cache
          ? webkit_website_data_manager_new("base-data-directory", (*data / "webview").c_str(),
                                            "base-cache-directory", (*cache / "webview").c_str(), nullptr)
          : webkit_website_data_manager_new_ephemeral();
  impl.web_context = webkit_web_context_new_with_website_data_manager(manager);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(manager);
  // The browser model keeps the resources of a page that went in memory: with the document viewer's
  // none, each module a page preloads was asked for twice (the preload had gone by the time its
  // import came), and a reload asked for every asset again. Windows keep no page cache (window.cpp).
  webkit_web_context_set_cache_model(impl.web_context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  webkit_web_context_register_uri_scheme(impl.web_context, impl.scheme.c_str(), on_scheme_request, &impl,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, impl.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, impl.scheme.c_str());
  connect_downloads(impl);
  if (impl.options.automation) enable_automation(impl);
}

}  // namespace shell
