// trovena_bundle_assets: generates the application context's source for the executable.
//   --config app.json --capabilities DIR --out-cpp FILE --out-blob FILE [--depfile FILE]
//   [--setting NAME=VALUE]… [--dist DIR (instead of the configuration's build.web_bundle)]
#include "generate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

namespace {

// An unopenable file gives nullopt while an empty one gives "", so callers can tell the two apart.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leaves the file alone when its content is already the same, so that nothing recompiles needlessly.
bool write_if_changed(const std::filesystem::path& path, std::string_view content) {
  if (auto current = read_text(path); current && *current == content) return true;
  std::filesystem::create_directories(path.parent_path());
  // The content goes to a neighbouring file that is then renamed over the target, so a reader does
  // not meet a half-written one. Staying in the same folder keeps the rename within one file
  // system.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    // The enclosing block ends the stream's life, so the file is closed before it is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

std::string depfile_path(const std::filesystem::path& path) {
  std::string out;
  for (char c : path.string()) {
    if (c == ' ' || c == '#' || c == '\\') out.push_back('\\');
    if (c == '$') out.push_back('$');
    out.push_back(c);
  }
  return out;
}

// Returns the exit status, so main can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "trovena_bundle_assets: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Reads and checks all inputs before writing any output, so a bad configuration, grant set, icon
// or bundle leaves the earlier outputs untouched.
int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::map<std::string, std::string> settings;
  // Arguments are taken in pairs of name and value. A repeated option keeps its last value, while
  // --setting adds to a map of its own and may appear many times.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--setting") {
      auto eq = value.find('=');
      if (eq == std::string::npos) return fail("--setting takes NAME=VALUE");
      // Splits at the first "=", so the value may contain more of them: "A=b=c" sets A to "b=c",
      // and "A=" sets it to an empty string.
      settings[value.substr(0, eq)] = value.substr(eq + 1);
    } else {
      options[key] = value;
    }
  }
  for (const char* required : {"--config", "--capabilities", "--out-cpp", "--out-blob"})
    if (!options.contains(required)) return fail(std::string("missing ") + required);

  std::filesystem::path config_path = options["--config"];
  // Gathers the files that the output depends on, for the depfile written at the end.
  std::vector<std::filesystem::path> inputs{config_path};
  auto raw_config = read_text(config_path);
  if (!raw_config) return fail("cannot read " + config_path.string());
  // Substitution works on the raw text, so placeholders are filled in before the JSON is parsed.
  auto app_config = bundle::substitute_settings(*raw_config, settings);
  if (!app_config) return fail(app_config.error());
  // The last argument turns exceptions off; malformed text then gives a discarded value, which is
  // tested next.
  auto config = nlohmann::json::parse(*app_config, nullptr, false);
  if (config.is_discarded() || !config.is_object())
    return fail(config_path.string() + " is not a JSON object");
  // The web bundle and icon paths in the configuration are relative to the configuration file, not
  // to the working directory. A --dist path is used as given.
  std::filesystem::path base = config_path.parent_path();

  std::filesystem::path dist;
  if (options.contains("--dist")) {
    dist = options["--dist"];
  } else {
    auto web_bundle = config.value("/build/web_bundle"_json_pointer, std::string());
    if (web_bundle.empty()) return fail("the configuration names no build.web_bundle");
    dist = base / web_bundle;
  }

  bundle::Inputs generated;
  // Dumping the parsed value drops the whitespace, so an edit that only reformats the
  // configuration leaves the generated source unchanged.
  generated.app_config = nlohmann::json::parse(*app_config).dump();  // compact
  std::vector<std::filesystem::path> grant_files;
  for (const auto& entry : std::filesystem::directory_iterator(options["--capabilities"]))
    if (entry.path().extension() == ".json") grant_files.push_back(entry.path());
  // Directory order is unspecified; without the sort the grant sets could change places between
  // runs and the source would be rewritten for nothing.
  std::sort(grant_files.begin(), grant_files.end());
  for (const auto& file : grant_files) {
    auto text = read_text(file);
    // Unreadable text gets a null placeholder just to give the expression a value; the check on
    // text below rejects it.
    auto value = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!text || value.is_discarded()) return fail(file.string() + " is not valid JSON");
    generated.grant_sets.push_back(value.dump());
    inputs.push_back(file);
  }

  // The icon is optional: without a name the generated icon keeps its zero size and empty pixels.
  auto icon_name = config.value("/bundle/window_icon"_json_pointer, std::string());
  if (!icon_name.empty()) {
    auto icon = bundle::read_icon(base / icon_name, 32);
    if (!icon) return fail(icon.error());
    generated.icon = std::move(*icon);
    inputs.push_back(base / icon_name);
  }

  // A missing folder comes back as an empty list, not as an error, so the check for the start page
  // below catches that case too.
  auto files = bundle::collect_files(dist);
  if (!files) return fail(files.error());
  // Without its start page the window would open on nothing.
  if (std::ranges::none_of(*files, [](const bundle::BundleFile& file) { return file.key == "/index.html"; }))
    return fail("the web bundle " + dist.string() +
                " has no /index.html: build it (npm run build in frontend/, or configure with "
                "-DTROVENA_BUILD_WEB=ON)");
  for (const auto& file : *files) inputs.push_back(file.path);
  auto table = bundle::build_table(*files);
  if (!table) return fail(table.error());
  generated.table = std::move(*table);

  // The generated source names this path in an .incbin directive, which the assembler resolves at
  // compile time, perhaps from another directory, so it has to be absolute.
  std::filesystem::path blob_path = std::filesystem::absolute(options["--out-blob"]);
  auto blob = bundle::blob(generated.table);
  // The blob is written before the source that includes it, so a failure here leaves the old
  // source in place.
  if (!write_if_changed(blob_path, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size())))
    return fail("cannot write " + blob_path.string());
  std::filesystem::path cpp_path = options["--out-cpp"];
  if (!write_if_changed(cpp_path, bundle::context_source(generated, blob_path)))
    return fail("cannot write " + cpp_path.string());
  if (options.contains("--depfile")) {
    std::ostringstream dep;
    // The target is written as given on the command line, while the inputs are made absolute. The
    // result is one rule, with each input on its own continued line.
    dep << depfile_path(cpp_path) << ":";
    for (const auto& input : inputs) dep << " \\\n  " << depfile_path(std::filesystem::absolute(input));
    dep << "\n";
    if (!write_if_changed(options["--depfile"], dep.str())) return fail("cannot write the depfile");
  }
  std::printf("trovena_bundle_assets: %zu assets, %zu scripts, %zu compressed bytes\n",
              generated.table.assets.size(), generated.table.script_hashes.size(), blob.size());
  return 0;
}
