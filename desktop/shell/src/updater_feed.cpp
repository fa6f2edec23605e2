/*
 * Reads a release feed and decides whether it offers an update for this platform. read_feed has
 * three outcomes: an error for a feed it can't use, an empty optional when the feed's version is
 * not newer, and otherwise an Update with the package's URL and signature. The version is judged
 * before the remaining fields are read, so a feed with nothing newer isn't refused for a fault in
 * those.
 */
#include "shell/updater.h"

#include <support/json_parse.h>

namespace shell::updater {
namespace {

using nlohmann::json;

// `where` is the path put before the key in messages: empty at the top level, or "platforms.", the
// target and a dot for a package's fields.
std::expected<std::string, std::string> required_string(const json& object, const char* key,
                                                        std::string_view where) {
  auto found = object.find(key);
  if (found == object.end())
    return std::unexpected("the release feed lacks `" + std::string(where) + key + "`");
  if (!found->is_string()) {
    return std::unexpected("the release feed's `" + std::string(where) + key + "` is not a string");
  }
  return found->get<std::string>();
}

// A missing key and a null both give an empty optional, which is a success; a value of another
// type is an error.
std::expected<std::optional<std::string>, std::string> optional_string(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string())
    return std::unexpected("the release feed's `" + std::string(key) + "` is not a string");
  return found->get<std::string>();
}

}  // namespace

std::expected<std::optional<Update>, std::string> read_feed(std::string_view body, const Updater& updater) {
  auto parsed = json_parse::parse_or_message(body);
  if (!parsed) return std::unexpected("the release feed is not valid JSON: " + parsed.error());
  const json feed = std::move(*parsed);
  if (!feed.is_object()) return std::unexpected("the release feed is not a JSON object");

  auto version_text = required_string(feed, "version", "");
  if (!version_text) return std::unexpected(version_text.error());
  auto version = parse_version(*version_text);
  if (!version) return std::unexpected("the release feed's version " + version.error());
  // Equal precedence is no update either: with 1.4.0 running, a feed that says 1.4.0 or 1.3.9 ends
  // here.
  if (compare_precedence(*version, updater.current) <= 0) return std::nullopt;

  auto notes = optional_string(feed, "notes");
  if (!notes) return std::unexpected(notes.error());
  auto pub_date = optional_string(feed, "pub_date");
  if (!pub_date) return std::unexpected(pub_date.error());

  auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) {
    return std::unexpected("the release feed lacks the object `platforms`");
  }
  // The key has to equal TARGET exactly. A newer release without a package for this target is an
  // error, not "no update", so check goes on to its next endpoint.
  auto platform = platforms->find(TARGET);
  if (platform == platforms->end()) {
    return std::unexpected("the release feed offers no package for " + std::string(TARGET));
  }
  if (!platform->is_object()) {
    return std::unexpected("the release feed's `platforms." + std::string(TARGET) + "` is not an object");
  }
  std::string where = "platforms." + std::string(TARGET) + ".";
  auto url = required_string(*platform, "url", where);
  if (!url) return std::unexpected(url.error());
  auto signature = required_string(*platform, "signature", where);
  if (!signature) return std::unexpected(signature.error());

  // The version is passed on as the feed wrote it, not rebuilt from the parsed form.
  return Update{
      .version = *version_text,
      .current_version = updater.current_version,
      .notes = *notes,
      .pub_date = *pub_date,
      .url = *url,
      .signature = *signature,
  };
}

}  // namespace shell::updater
