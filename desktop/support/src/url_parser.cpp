// The basic URL parser: the state machine of the URL Standard, run over UTF-8 bytes. Every code
// point that matters to it is ASCII, and percent-encoding a code point is percent-encoding each of
// its UTF-8 bytes, so bytes serve as well as code points.
#include <algorithm>
#include <string>

#include "support/url.h"
#include "url_internal.h"

namespace url::detail {
namespace {

// Where the parser stands in the URL. A state that meets a code point meant for the next one
// switches state and steps p back, so that the loop's ++p presents the same code point again.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Input bytes are read as unsigned, 0 to 255, so -1 cannot be confused with any of them, not even
// with a NUL byte.
constexpr int eof = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
char ascii_lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? (c | 0x20) : c); }

// Accepts the '|' spelling as well as ':'. The path state rewrites it to ':', so stored paths are
// tested with the normalized form below.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// The letter counts only when the segment ends right after it: "C:" and "C|/x" match, "C:x" does
// not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only a is folded, so b must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != b[i]) return false;
  }
  return true;
}
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
// A dot may be written as "%2e" in either case, so all four mixes of plain and escaped dots have
// to be recognised.
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_one_of(char c, std::string_view set) {
  for (char member : set) {
    if (c == member) return true;
  }
  return false;
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, and trimming would
// eat the end of UTF-8 text.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Works directly on the stored components of a Url. run() only fills them in; parse() and the
// setters call update_href() once their changes are complete, so href is not rebuilt from a
// half-parsed URL.
struct Parser {
  // The first segment of a (non-opaque) path, without its leading '/'.
  static std::string_view first_segment(std::string_view path) {
    if (path.empty()) return {};
    // The search starts at 1 to pass over the leading slash: in "/C:/dir" it finds index 3, and
    // two characters from index 1 give "C:".
    const std::size_t end = path.find('/', 1);
    return path.substr(1, end == std::string_view::npos ? end : end - 1);
  }

  // Drops the last segment with its slash: "/a/b" becomes "/a", "/a" becomes empty, and an empty
  // path stays empty. A file path that is just a drive, "/C:", is kept, so ".." cannot climb above
  // the drive.
  static void shorten_path(Url& url) {
    std::string& path = url.path_;
    if (url.scheme_ == "file" && !path.empty() && path.find('/', 1) == std::string::npos &&
        is_normalized_windows_drive_letter(first_segment(path))) {
      return;
    }
    const std::size_t last = path.rfind('/');
    if (last != std::string::npos) path.erase(last);
  }

  static void copy_authority(Url& url, const Url& base) {
    url.username_ = base.username_;
    url.password_ = base.password_;
    url.host_ = base.host_;
    // An empty host and no host differ only in this flag, so it has to travel with host_.
    url.has_host_ = base.has_host_;
    url.port_ = base.port_;
  }

  // The flag records the '?' itself, so a URL ending in '?' has an empty query, which is not the
  // same as having none.
  static void start_query(Url& url) {
    url.has_query_ = true;
    url.query_.clear();
  }
  static void start_fragment(Url& url) {
    url.has_fragment_ = true;
    url.fragment_.clear();
  }

  // Runs the state machine over input (already cleaned) into url. With path_only, it runs from the
  // path start state as the pathname setter does.
  static std::expected<void, std::string> run(Url& url, std::string_view input, const Url* base,
                                              bool path_only) {
    // Signed, because p drops to -1 when a state steps back from the first code point.
    const auto n = static_cast<std::ptrdiff_t>(input.size());
    State state = path_only ? State::path_start : State::scheme_start;
    std::string buffer;
    bool at_sign_seen = false;
    // While this is set, a ':' belongs to an IPv6 literal and does not start the port.
    bool inside_brackets = false;
    bool password_token_seen = false;
    std::ptrdiff_t p = 0;
    auto remaining_starts_with = [&](char c) {
      return p + 1 < n && input[static_cast<std::size_t>(p + 1)] == c;
    };
    auto rest = [&]() { return p < n ? input.substr(static_cast<std::size_t>(p)) : std::string_view{}; };
    // The states that only collect code points take a whole run up to the next code point that
    // changes something (a stop) at once; they return the pointer of the run's last code point.
    // The current code point always belongs to the run.
    auto take_run = [&](std::string_view stops) {
      // Call the run helpers only when c is not eof. At the end the run would be empty, the
      // returned pointer would be p - 1, and the loop would come back to the same place forever.
      const std::string_view from_here = rest();
      std::size_t end = 1;
      while (end < from_here.size() && !is_one_of(from_here[end], stops)) ++end;
      return from_here.substr(0, end);
    };
    auto encode_run = [&](std::string& out, std::string_view stops, EncodeSet set) {
      const std::string_view taken = take_run(stops);
      append_percent_encoded(out, taken, set);
      // Points at the last code point taken, because the loop adds one: a run of three from p = 0
      // returns 2, and the next turn reads index 3.
      return p + static_cast<std::ptrdiff_t>(taken.size()) - 1;
    };
    auto copy_run = [&](std::string& out, std::string_view stops) {
      const std::string_view taken = take_run(stops);
      out.append(taken);
      return p + static_cast<std::ptrdiff_t>(taken.size()) - 1;
    };

    bool special = is_special_scheme(url.scheme_);  // kept in step with url.scheme_

    for (;;) {
      const int c = p < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(p)]) : eof;
      switch (state) {
        case State::scheme_start:
          if (is_ascii_alpha(c)) {
            buffer.push_back(ascii_lower(c));
            state = State::scheme;
          } else {
            state = State::no_scheme;
            --p;
          }
          break;

        case State::scheme:
          if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
            buffer.push_back(ascii_lower(c));
          } else if (c == ':') {
            url.scheme_ = std::move(buffer);
            // A moved-from string has an unspecified value, and later states expect an empty
            // buffer.
            buffer.clear();
            special = is_special_scheme(url.scheme_);
            if (url.scheme_ == "file") {
              state = State::file;
            } else if (special && base != nullptr && base->scheme_ == url.scheme_) {
              state = State::special_relative_or_authority;
            } else if (special) {
              state = State::special_authority_slashes;
            } else if (remaining_starts_with('/')) {
              // The slash seen by the lookahead is consumed here, so the next state starts on the
              // code point after it.
              state = State::path_or_authority;
              ++p;
            } else {
              url.opaque_path_ = true;
              url.path_.clear();
              state = State::opaque_path;
            }
          } else {
            // What was collected is no scheme after all, as in "a/b", or in "a" where the input
            // ends before any ':'. Setting p back below n also keeps the loop going in that second
            // case.
            buffer.clear();
            state = State::no_scheme;
            p = -1;  // start over from the first code point
          }
          break;

        case State::no_scheme:
          // A base with an opaque path has no segments to resolve against, so only a fragment can
          // be applied to it.
          if (base == nullptr || (base->opaque_path_ && c != '#')) {
            return std::unexpected("relative URL without a base");
          }
          if (base->opaque_path_ && c == '#') {
            url.scheme_ = base->scheme_;
            special = is_special_scheme(url.scheme_);
            url.path_ = base->path_;
            url.opaque_path_ = true;
            url.query_ = base->query_;
            url.has_query_ = base->has_query_;
            start_fragment(url);
            state = State::fragment;
          } else if (base->scheme_ != "file") {
            state = State::relative;
            --p;
          } else {
            state = State::file;
            --p;
          }
          break;

        case State::special_relative_or_authority:
          if (c == '/' && remaining_starts_with('/')) {
            state = State::special_authority_ignore_slashes;
            ++p;
          } else {
            state = State::relative;
            --p;
          }
          break;

        case State::path_or_authority:
          if (c == '/') {
            state = State::authority;
          } else {
            state = State::path;
            --p;
          }
          break;

        case State::relative:
          // base cannot be null here: no_scheme has refused a null one, and
          // special_relative_or_authority is entered only with a base.
          url.scheme_ = base->scheme_;
          special = is_special_scheme(url.scheme_);
          if (c == '/' || (special && c == '\\')) {
            state = State::relative_slash;
          } else {
            // Start as a copy of the base and replace from the first part that the input gives.
            // Empty input keeps the base's path and query but not its fragment.
            copy_authority(url, *base);
            url.path_ = base->path_;
            url.query_ = base->query_;
            url.has_query_ = base->has_query_;
            if (c == '?') {
              start_query(url);
              state = State::query;
            } else if (c == '#') {
              start_fragment(url);
              state = State::fragment;
            } else if (c != eof) {
              // Input that begins with a path drops the base's query and last segment: "c" against
              // "/a/b?q" leaves "/a", to which the path state adds "/c".
              url.has_query_ = false;
              url.query_.clear();
              shorten_path(url);
              state = State::path;
              --p;
            }
          }
          break;

        case State::relative_slash:
          if (special && (c == '/' || c == '\\')) {
            state = State::special_authority_ignore_slashes;
          } else if (c == '/') {
            state = State::authority;
          } else {
            // The input began with a single slash, so the authority is inherited but the base's
            // path is not copied, and the new path starts at the root.
            copy_authority(url, *base);
            state = State::path;
            --p;
          }
          break;

        case State::special_authority_slashes:
          if (c == '/' && remaining_starts_with('/')) {
            state = State::special_authority_ignore_slashes;
            ++p;
          } else {
            state = State::special_authority_ignore_slashes;
            --p;
          }
          break;

        case State::special_authority_ignore_slashes:
          // Skips any number of slashes and backslashes; the first other code point, or the end,
          // belongs to the authority.
          if (c != '/' && c != '\\') {
            state = State::authority;
            --p;
          }
          break;

        case State::authority:
          if (c == '@') {
            // A further '@' shows that the earlier one was part of the credentials, so it is put
            // back in escaped form. In "a@b@host" the first '@' stores "a" and the second adds
            // "%40b", giving the username "a%40b".
            if (at_sign_seen) buffer.insert(0, "%40");
            at_sign_seen = true;
            for (char b : buffer) {
              // The first ':' separates username from password and is dropped. The flag outlives
              // this buffer, so later colons, even after another '@', go into the password.
              if (b == ':' && !password_token_seen) {
                password_token_seen = true;
                continue;
              }
              append_percent_encoded(password_token_seen ? url.password_ : url.username_,
                                     static_cast<unsigned char>(b), userinfo_set);
            }
            buffer.clear();
          } else if (c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
            if (at_sign_seen && buffer.empty()) return std::unexpected("empty host");
            p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
            buffer.clear();
            state = State::host;
          } else {
            p = copy_run(buffer, special ? "@/?#\\" : "@/?#");
          }
          break;

        case State::host:
          if (c == ':' && !inside_brackets) {
            if (buffer.empty()) return std::unexpected("empty host");
            // Hosts of non-special schemes are opaque and take no domain or IPv4 processing.
            auto host = parse_host(buffer, !special);
            if (!host) return std::unexpected(std::move(host.error()));
            url.host_ = std::move(*host);
            url.has_host_ = true;
            buffer.clear();
            state = State::port;
          } else if (c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
            --p;
            if (special && buffer.empty()) return std::unexpected("empty host");
            auto host = parse_host(buffer, !special);
            if (!host) return std::unexpected(std::move(host.error()));
            url.host_ = std::move(*host);
            url.has_host_ = true;
            buffer.clear();
            state = State::path_start;
          } else if (c == '[' || c == ']') {
            // The brackets stay in the buffer because parse_host recognises an IPv6 literal by
            // them.
            inside_brackets = c == '[';
            buffer.push_back(static_cast<char>(c));
          } else {
            p = copy_run(buffer, special ? ":/?#[]\\" : ":/?#[]");
          }
          break;

        case State::port:
          if (is_ascii_digit(c)) {
            buffer.push_back(static_cast<char>(c));
          } else if (c == eof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
            if (!buffer.empty()) {
              std::uint32_t port = 0;
              for (char d : buffer) {
                port = port * 10 + static_cast<std::uint32_t>(d - '0');
                // The test after each digit stops long input before the sum can overflow 32 bits.
                if (port > 65535) return std::unexpected("invalid port number");
              }
              const auto value = static_cast<std::uint16_t>(port);
              if (default_port(url.scheme_) == value) {
                url.port_.reset();
              } else {
                url.port_ = value;
              }
              buffer.clear();
            }
            state = State::path_start;
            --p;
          } else {
            return std::unexpected("invalid port number");
          }
          break;

        case State::file:
          url.scheme_ = "file";
          special = true;
          url.host_.clear();
          // A file URL has a host even when it is empty, which is why the flag is set before any
          // host text is seen.
          url.has_host_ = true;
          if (c == '/' || c == '\\') {
            state = State::file_slash;
          } else if (base != nullptr && base->scheme_ == "file") {
            url.host_ = base->host_;
            url.has_host_ = base->has_host_;
            url.path_ = base->path_;
            url.query_ = base->query_;
            url.has_query_ = base->has_query_;
            if (c == '?') {
              start_query(url);
              state = State::query;
            } else if (c == '#') {
              start_fragment(url);
              state = State::fragment;
            } else if (c != eof) {
              url.has_query_ = false;
              url.query_.clear();
              // A drive letter in the input replaces the base's whole path: against "/C:/a",
              // "D|/x" gives "/D:/x", while "b" shortens the base to "/C:" and gives "/C:/b".
              if (!starts_with_windows_drive_letter(rest())) {
                shorten_path(url);
              } else {
                url.path_.clear();
              }
              state = State::path;
              --p;
            }
          } else {
            state = State::path;
            --p;
          }
          break;

        case State::file_slash:
          if (c == '/' || c == '\\') {
            state = State::file_host;
          } else {
            if (base != nullptr && base->scheme_ == "file") {
              url.host_ = base->host_;
              url.has_host_ = base->has_host_;
              const std::string_view base_first = first_segment(base->path_);
              // A path from the root stays on the base's drive unless it names its own: "/x"
              // against "/C:/a" becomes "/C:/x".
              if (!starts_with_windows_drive_letter(rest()) &&
                  is_normalized_windows_drive_letter(base_first)) {
                url.path_.push_back('/');
                url.path_.append(base_first);
              }
            }
            state = State::path;
            --p;
          }
          break;

        case State::file_host:
          if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
            --p;
            if (is_windows_drive_letter(buffer)) {
              // The buffer is not reset: the path state takes it as the drive letter.
              state = State::path;
            } else if (buffer.empty()) {
              url.host_.clear();
              url.has_host_ = true;
              state = State::path_start;
            } else {
              auto host = parse_host(buffer, false);
              if (!host) return std::unexpected(std::move(host.error()));
              // For file URLs "localhost" means the same as no name, so both are stored as an
              // empty host.
              if (*host == "localhost") host->clear();
              url.host_ = std::move(*host);
              url.has_host_ = true;
              buffer.clear();
              state = State::path_start;
            }
          } else {
            // Colons and '@' are collected here like other characters, since file URLs have no
            // port or credentials; parse_host then refuses them.
            buffer.push_back(static_cast<char>(c));
          }
          break;

        case State::path_start:
          if (special) {
            state = State::path;
            if (c != '/' && c != '\\') --p;
          } else if (!path_only && c == '?') {
            start_query(url);
            state = State::query;
          } else if (!path_only && c == '#') {
            start_fragment(url);
            state = State::fragment;
          } else if (c != eof) {
            state = State::path;
            if (c != '/') --p;
          } else if (path_only && !url.has_host_) {
            url.path_.push_back('/');
          }
          break;

        case State::path:
          // The buffer holds one finished segment, already encoded. For "/a/./b/../c" the path
          // grows to "/a", ignores ".", grows to "/a/b", shrinks to "/a" and ends as "/a/c".
          if (c == eof || c == '/' || (special && c == '\\') || (!path_only && (c == '?' || c == '#'))) {
            const bool slash = c == '/' || (special && c == '\\');
            if (is_double_dot_segment(buffer)) {
              shorten_path(url);
              // A dot segment at the end still leaves a slash, so "/a/b/.." gives "/a/" and not
              // "/a".
              if (!slash) url.path_.push_back('/');
            } else if (is_single_dot_segment(buffer) && !slash) {
              url.path_.push_back('/');
            } else if (!is_single_dot_segment(buffer)) {
              // Only the first segment of a file path can be a drive, hence the test for an empty
              // path; "C|" is stored as "C:".
              if (url.scheme_ == "file" && url.path_.empty() && is_windows_drive_letter(buffer))
                buffer[1] = ':';
              url.path_.push_back('/');
              url.path_.append(buffer);
            }
            buffer.clear();
            if (c == '?') {
              start_query(url);
              state = State::query;
            } else if (c == '#') {
              start_fragment(url);
              state = State::fragment;
            }
          } else {
            // The stops have to match the delimiters tested above, or a run would swallow one of
            // them. The pathname setter leaves out '?' and '#', so there they become part of the
            // segment.
            const std::string_view stops = path_only ? (special ? "/\\" : "/") : (special ? "/\\?#" : "/?#");
            p = encode_run(buffer, stops, path_set);
          }
          break;

        case State::opaque_path:
          if (c == '?') {
            start_query(url);
            state = State::query;
          } else if (c == '#') {
            start_fragment(url);
            state = State::fragment;
          } else if (c != eof) {
            // Only the control set applies, so spaces survive in an opaque path;
            // strip_trailing_spaces_from_opaque_path deals with those at its end.
            p = encode_run(url.path_, "?#", c0_control_set);
          }
          break;

        case State::query:
          if (c == '#') {
            start_fragment(url);
            state = State::fragment;
          } else if (c != eof) {
            // Only '#' ends a query; further question marks are plain data.
            p = encode_run(url.query_, "#", special ? special_query_set : query_set);
          }
          break;

        case State::fragment:
          // With no stops, the rest of the input is taken in one run.
          if (c != eof) p = encode_run(url.fragment_, "", fragment_set);
          break;
      }
      // The test comes after the switch so that a state gets to see eof and can finish its buffer.
      // One that steps p back at eof leaves it at n - 1, so the next state sees eof as well.
      if (p >= n) break;
      ++p;
    }
    return {};
  }

  // Repairs ill-formed UTF-8, trims leading and trailing C0 controls and spaces when asked, and
  // drops every tab and newline. Returns a view of input when nothing needs to change.
  static std::string_view clean_input(std::string_view input, bool trim, std::string& storage) {
    if (auto repaired = repair_utf8(input)) {
      storage = std::move(*repaired);
      // From here on input may view storage, so storage must not be changed while input is still
      // being read.
      input = storage;
    }
    if (trim) {
      while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
      while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
    }
    bool has_tab_or_newline = false;
    for (char c : input) has_tab_or_newline |= is_tab_or_newline(c);
    if (!has_tab_or_newline) return input;
    // Built in a separate string because input may view storage; moving it over is the last step,
    // when input is no longer needed.
    std::string cleaned;
    cleaned.reserve(input.size());
    for (char c : input) {
      if (!is_tab_or_newline(c)) cleaned.push_back(c);
    }
    storage = std::move(cleaned);
    return storage;
  }

  static std::expected<Url, std::string> parse(std::string_view input, const Url* base) {
    std::string storage;
    // cleaned may point into storage or into the caller's input, so both have to live until run()
    // returns.
    const std::string_view cleaned = clean_input(input, true, storage);
    Url url;
    auto ran = run(url, cleaned, base, false);
    if (!ran) return std::unexpected(std::move(ran.error()));
    url.update_href();
    return url;
  }

  static void set_path(Url& url, std::string_view input) {
    // An opaque path has no segments to replace, so the call leaves such a URL unchanged.
    if (url.opaque_path_) return;
    std::string storage;
    const std::string_view cleaned = clean_input(input, false, storage);
    // run() appends to the path it is given, so the old one has to go first. The scheme stays, and
    // with it the choice of whether backslashes separate segments.
    url.path_.clear();
    // From the path start state nothing can fail.
    (void)run(url, cleaned, nullptr, true);
    url.update_href();
  }

  static std::string encode_component(std::string_view input, EncodeSet set) {
    std::string storage;
    const std::string_view cleaned = clean_input(input, false, storage);
    std::string out;
    out.reserve(cleaned.size());
    append_percent_encoded(out, cleaned, set);
    return out;
  }

  static void set_query(Url& url, std::optional<std::string_view> query) {
    // No value removes the query, while an empty one keeps a bare '?'. The flag must be set before
    // the stripping below, which reads it.
    url.has_query_ = query.has_value();
    url.query_ = query ? encode_component(*query, url.is_special() ? special_query_set : query_set) : "";
    if (!query) strip_trailing_spaces_from_opaque_path(url);
    url.update_href();
  }

  static void set_fragment(Url& url, std::optional<std::string_view> fragment) {
    url.has_fragment_ = fragment.has_value();
    url.fragment_ = fragment ? encode_component(*fragment, fragment_set) : "";
    // Removing the fragment can expose spaces at the end of the path, but only if there is no
    // query either.
    if (!fragment) strip_trailing_spaces_from_opaque_path(url);
    url.update_href();
  }

  // Spaces at the end of an opaque path would be trimmed away when the URL is parsed again, so once
  // neither a query nor a fragment follows them they go.
  static void strip_trailing_spaces_from_opaque_path(Url& url) {
    if (!url.opaque_path_ || url.has_fragment_ || url.has_query_) return;
    while (!url.path_.empty() && url.path_.back() == ' ') url.path_.pop_back();
  }
};

}  // namespace url::detail

namespace url {

// base may be null, in which case input has to carry its own scheme; a relative reference then
// returns an error.
std::expected<Url, std::string> parse(std::string_view input, const Url* base) {
  return detail::Parser::parse(input, base);
}

void Url::set_path(std::string_view path) { detail::Parser::set_path(*this, path); }
void Url::set_query(std::optional<std::string_view> query) { detail::Parser::set_query(*this, query); }
void Url::set_fragment(std::optional<std::string_view> fragment) {
  detail::Parser::set_fragment(*this, fragment);
}

}  // namespace url
