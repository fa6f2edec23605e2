#include "api_client.h"

namespace api_client {

std::expected<DesktopApiRequest, std::string> read_desktop_api_request(const nlohmann::json&) {
  return std::unexpected(std::string("Reading API requests is not available yet."));
}

nlohmann::json to_json(const DesktopApiResponse&) { return nullptr; }

std::expected<std::shared_ptr<DesktopApiClient>, std::string> DesktopApiClient::create(
    std::filesystem::path config_file) {
  return std::shared_ptr<DesktopApiClient>(new DesktopApiClient(std::move(config_file)));
}

DesktopApiClient::DesktopApiClient(std::filesystem::path config_file)
    : config_file_(std::move(config_file)) {}

void DesktopApiClient::prewarm_access_token_cache() {}

asio::awaitable<std::expected<DesktopApiResponse, std::string>> DesktopApiClient::send(DesktopApiRequest) {
  co_return std::unexpected(std::string("The API gateway is not available yet."));
}

asio::awaitable<std::expected<void, std::string>> DesktopApiClient::store_access_token_for_current_backend(
    std::string) {
  co_return std::unexpected(std::string("The access-token store is not available yet."));
}

}  // namespace api_client
