// Images: decoded with GdkPixbuf, kept as handles, read back as size and RGBA bytes.
#include "builtin_args.h"
#include "builtins.h"
#include "text.h"

#include <cmath>

namespace shell {
namespace {

// Reads bytes sent as a JSON array of numbers. One element that is negative, fractional or above
// 255 refuses the whole list, so no value is ever truncated to fit; an empty array gives an empty
// vector.
std::expected<std::vector<std::uint8_t>, std::string> byte_list(const BuiltinCall& call,
                                                                std::string_view key) {
  const nlohmann::json* v = args::find(call, key);
  if (!v) return std::unexpected(args::missing(call, key));
  if (!v->is_array())
    return std::unexpected(args::invalid(
        call, key, text::format("invalid type: {}, expected a sequence of bytes", args::kind_of(*v))));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(v->size());
  for (const auto& item : *v) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255)
      return std::unexpected(args::invalid(
          call, key, text::format("invalid value: {}, expected a byte (0 to 255)", args::kind_of(item))));
    bytes.push_back(item.get<std::uint8_t>());
  }
  return bytes;
}

// Common end of the three handlers that create images: stores the pixbuf and answers its handle
// with its size. The size is read first because the pixbuf is moved into the resource.
nlohmann::json image_answer(App::Impl& impl, GRef<GdkPixbuf> pixbuf) {
  int width = gdk_pixbuf_get_width(pixbuf.get()), height = gdk_pixbuf_get_height(pixbuf.get());
  Rid rid = impl.resources.add(ImageResource{std::move(pixbuf)});
  return nlohmann::json{{"rid", rid}, {"width", width}, {"height", height}};
}

void image_from_bytes(BuiltinCall call) {
  auto bytes = byte_list(call, "bytes");
  if (!bytes) return call.respond(std::unexpected(bytes.error()));
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  // The close matters as much as the write: it tells the loader that the data has ended, and
  // truncated images may only be reported then. A failed write skips it, so error is set at most
  // once.
  bool ok = gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!ok || !pixbuf) {
    // error stays null when both steps succeed without producing a pixbuf, hence the fallback
    // text.
    std::string message =
        text::format("unable to decode the image: {}", error ? error->message : "not an image format");
    if (error) g_error_free(error);
    if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return call.respond(std::unexpected(message));
  }
  // The loader owns its pixbuf, so the resource takes a reference of its own with share, and must
  // do so before the loader is released.
  auto answer = image_answer(impl_of(call), GRef<GdkPixbuf>::share(pixbuf));
  g_object_unref(loader);
  call.respond(answer);
}

void image_from_path(BuiltinCall call) {
  auto path = args::text(call, "path");
  if (!path) return call.respond(std::unexpected(path.error()));
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path->c_str(), &error);
  if (!pixbuf) {
    std::string message = text::format("unable to read the image {}: {}", *path, error->message);
    g_error_free(error);
    return call.respond(std::unexpected(message));
  }
  // gdk_pixbuf_new_from_file hands its reference to the caller, so it is adopted; share would
  // leave one reference too many.
  call.respond(image_answer(impl_of(call), GRef<GdkPixbuf>::adopt(pixbuf)));
}

// Matches the g_memdup2 in image_new: GdkPixbuf calls it when the last reference to the pixbuf
// goes.
void free_pixels(guchar* pixels, gpointer) { g_free(pixels); }

void image_new(BuiltinCall call) {
  auto rgba = byte_list(call, "rgba");
  if (!rgba) return call.respond(std::unexpected(rgba.error()));
  auto width = args::number(call, "width");
  if (!width) return call.respond(std::unexpected(width.error()));
  auto height = args::number(call, "height");
  if (!height) return call.respond(std::unexpected(height.error()));
  // The upper limit also keeps the arithmetic below in range: 16384 × 16384 × 4 is 1073741824
  // bytes, which fits an int, as does the row length of 65536. 2.5 fails the floor test.
  if (*width < 1 || *height < 1 || *width > 16384 || *height > 16384 || *width != std::floor(*width) ||
      *height != std::floor(*height))
    return call.respond(std::unexpected("an image's width and height are whole numbers from 1 to 16384"));
  auto w = static_cast<std::size_t>(*width), h = static_cast<std::size_t>(*height);
  // Four bytes per pixel and no padding between rows: a 2×3 image needs exactly 24 bytes. The
  // pixbuf reads the buffer by these dimensions, so a shorter one would be read past its end.
  if (rgba->size() != w * h * 4)
    return call.respond(std::unexpected(text::format(
        "the RGBA data holds {} bytes, expected {} for {}×{} pixels", rgba->size(), w * h * 4, w, h)));
  // The pixbuf uses this memory in place and outlives the handler, while rgba is freed on return;
  // it therefore needs a copy of its own.
  auto* pixels = static_cast<guchar*>(g_memdup2(rgba->data(), rgba->size()));
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(w), static_cast<int>(h),
                               static_cast<int>(w * 4), free_pixels, nullptr);
  call.respond(image_answer(impl_of(call), GRef<GdkPixbuf>::adopt(pixbuf)));
}

void image_size(BuiltinCall call) {
  auto rid = args::handle(call, "rid");
  if (!rid) return call.respond(std::unexpected(rid.error()));
  auto image = impl_of(call).resources.get<ImageResource>(*rid, "an image");
  if (!image) return call.respond(std::unexpected(image.error()));
  GdkPixbuf* pixbuf = (*image)->pixbuf.get();
  call.respond(
      nlohmann::json{{"width", gdk_pixbuf_get_width(pixbuf)}, {"height", gdk_pixbuf_get_height(pixbuf)}});
}

// Answers the pixels row by row from the top as a flat array, in the layout that image_new takes
// as "rgba".
void image_rgba(BuiltinCall call) {
  auto rid = args::handle(call, "rid");
  if (!rid) return call.respond(std::unexpected(rid.error()));
  auto image = impl_of(call).resources.get<ImageResource>(*rid, "an image");
  if (!image) return call.respond(std::unexpected(image.error()));
  GdkPixbuf* source = (*image)->pixbuf.get();
  // Images without alpha are converted to a new, fully opaque pixbuf; FALSE means that no colour
  // is made transparent. The stored image stays as it is, so the conversion is repeated on each
  // call.
  GRef<GdkPixbuf> pixbuf = gdk_pixbuf_get_has_alpha(source)
                               ? GRef<GdkPixbuf>::share(source)
                               : GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));
  int width = gdk_pixbuf_get_width(pixbuf.get()), height = gdk_pixbuf_get_height(pixbuf.get());
  // Rows may be padded, so they start stride bytes apart but only width * 4 bytes are copied. At
  // width 3 with a stride of 16, row 1 starts at byte 16 and bytes 12 to 15 are skipped.
  int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  nlohmann::json bytes = nlohmann::json::array();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 4; ++x) bytes.push_back(pixels[y * stride + x]);
  call.respond(bytes);
}

}  // namespace

// image_rgba and image_size only read; the other three each add a resource that stays until
// resources_close.
std::vector<Builtin> image_builtins() {
  return {
      {"shell:image_from_bytes", "image:from-bytes", image_from_bytes},
      {"shell:image_from_path", "image:from-path", image_from_path},
      {"shell:image_new", "image:new", image_new},
      {"shell:image_size", "image:size", image_size},
      {"shell:image_rgba", "image:rgba", image_rgba},
  };
}

}  // namespace shell
