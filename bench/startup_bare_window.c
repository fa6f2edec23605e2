// The floor for the start-up benchmark: a bare WebKitGTK window of the app's size that loads the same
// web bundle from disk through a custom scheme (every path that names no file gets index.html), and
// reports the page's first contentful paint exactly as the shell does (SHELL_FIRST_PAINT_FILE).
// With --cross-origin the page may read answers of other origins without CORS (the floor page of
// the first-screen ratio calls the local service as the host does, with no preflights).
// It paints and caches as the app's shell sets WebKit up (desktop/shell/src/painting.cpp, scheme.cpp):
// on the CPU where GL would be software, and with the browser's cache model.
#include <webkit2/webkit2.h>

#include <string.h>

static gboolean has_render_node(void) {
  GDir* dir = g_dir_open("/dev/dri", 0, NULL);
  if (!dir) return FALSE;
  gboolean found = FALSE;
  for (const char* name; !found && (name = g_dir_read_name(dir));) found = g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

// Skia's GL painting through llvmpipe took twice the CPU painting's time for the first screen's reload.
static void prefer_cpu_painting_without_gpu(void) {
  if (g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING")) return;
  const char* software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  gboolean forced =
      software && (!strcmp(software, "1") || !strcmp(software, "true") || !strcmp(software, "t") ||
                   !strcmp(software, "yes") || !strcmp(software, "y"));
  if (!has_render_node() || forced) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

static const char* dist;

static const char* content_type(const char* path) {
  static const char* types[][2] = {{".html", "text/html"}, {".js", "text/javascript"},
                                   {".css", "text/css"},   {".svg", "image/svg+xml"},
                                   {".png", "image/png"},  {".woff2", "font/woff2"},
                                   {".woff", "font/woff"}, {".json", "application/json"}};
  for (size_t i = 0; i < G_N_ELEMENTS(types); ++i)
    if (g_str_has_suffix(path, types[i][0])) return types[i][1];
  return "application/octet-stream";
}

static void on_request(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  char* decoded = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), NULL);
  char* file = g_build_filename(dist, decoded ? decoded : "/", NULL);
  if (!g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
    g_free(file);
    file = g_build_filename(dist, "index.html", NULL);
  }
  char* bytes = NULL;
  gsize size = 0;
  GError* error = NULL;
  if (!g_file_get_contents(file, &bytes, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)size);
    webkit_uri_scheme_response_set_content_type(response, content_type(file));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }
  g_free(file);
  g_free(decoded);
}

static const char* FIRST_PAINT_SCRIPT =
    "return new Promise((resolve) => {"
    "  const done = (entry) => resolve(performance.timeOrigin + entry.startTime);"
    "  const seen = performance.getEntriesByName('first-contentful-paint')[0];"
    "  if (seen) return done(seen);"
    "  new PerformanceObserver((list, observer) => {"
    "    const entry = list.getEntriesByName('first-contentful-paint')[0];"
    "    if (entry) { observer.disconnect(); done(entry); }"
    "  }).observe({ type: 'paint', buffered: true });"
    "});";

static void on_first_paint(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (!value) return;
  const char* path = g_getenv("SHELL_FIRST_PAINT_FILE");
  if (path) {
    char* text = g_strdup_printf("%.3f\n", jsc_value_to_double(value));
    g_file_set_contents(path, text, -1, NULL);
    g_free(text);
  }
  g_object_unref(value);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_COMMITTED) return;
  g_signal_handlers_disconnect_by_func(view, (gpointer)on_load_changed, NULL);
  webkit_web_view_call_async_javascript_function(view, FIRST_PAINT_SCRIPT, -1, NULL, NULL, NULL, NULL,
                                                 on_first_paint, NULL);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: %s DIST [--cross-origin]\n", argv[0]);
    return 2;
  }
  dist = argv[1];
  gboolean cross_origin = argc > 2 && strcmp(argv[2], "--cross-origin") == 0;
  prefer_cpu_painting_without_gpu();
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  webkit_web_context_register_uri_scheme(context, "bench", on_request, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (cross_origin)
    g_object_set(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), "disable-web-security", TRUE, NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
