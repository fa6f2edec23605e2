#pragma once
// The API gateway: runs the web UI's requests against the backend origin with the stored access token.
#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace api_client {

struct DesktopApiRequest {
  std::string method;
  std::string path;
  std::optional<nlohmann::json> body;         // absent or null: no body
  std::optional<std::string> backend_origin;  // only for the backend probe (GET /user)
};

// The request of the `request` argument; the error is the reader's message.
std::expected<DesktopApiRequest, std::string> read_desktop_api_request(const nlohmann::json& value);

struct DesktopApiResponse {
  std::uint16_t status = 0;
  std::string status_text;
  std::string url;
  std::string response_url;
  std::string response_type;
  std::map<std::string, std::string> headers;
  std::string body;
};

nlohmann::json to_json(const DesktopApiResponse& response);

class DesktopApiClient {
 public:
  static std::expected<std::shared_ptr<DesktopApiClient>, std::string> create(
      std::filesystem::path config_file);

  void prewarm_access_token_cache();
  asio::awaitable<std::expected<DesktopApiResponse, std::string>> send(DesktopApiRequest request);
  // For the sign-in.
  asio::awaitable<std::expected<void, std::string>> store_access_token_for_current_backend(std::string token);

 private:
  explicit DesktopApiClient(std::filesystem::path config_file);
  std::filesystem::path config_file_;
};

}  // namespace api_client
