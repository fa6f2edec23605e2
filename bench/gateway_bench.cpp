// The gateway's cost over libcurl alone, for a small GET to a loopback server, measured in one run;
// and 200 concurrent gateway requests completing on the pooled connections.
//
//   cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/rel gateway_bench
//   build/rel/bench/gateway_bench 2>/dev/null     (the trace lines also go to standard error)
//
// Two ways of awaiting a request:
// - on the calling thread (BM_HttpClient, BM_GatewaySend): the thread runs an io_context of its own
//   until the request is done, as a runtime worker does with the task it runs: it waits in the
//   reactor for the request's socket and resumes the task itself. Like curl_easy_perform, so the
//   difference to BM_CurlAlone is what the client and the gateway add.
// - handed to the shared runtime and waited for with a future (…ViaRuntime): what a desktop command
//   costs end to end, including the two thread hand-offs of the command's dispatch.
//
// AddedLatency times a request of each kind in turn and reports the medians as counters (µs):
// curl_alone, http_client, gateway, added = gateway - curl_alone, and the same two through the runtime.
#include "api_client.h"
#include "config.h"
#include "logging.h"

#include <support/credential_store.h>
#include <support/http_client.h>
#include <support/runtime.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CONCURRENT = 200;

// cpp-httplib listens with a backlog of five, which drops most of a burst of 200 connections; a
// second listen() on the bound socket widens it as a production server's would be.
struct WideBacklogServer : httplib::Server {
  void widen_backlog() { ::listen(svr_sock_, 1024); }
};

// A loopback server answering GET /api/v1/small with a small JSON body; it remembers the client
// ports it has seen, to count connections.
class Server {
 public:
  Server() {
    server_.new_task_queue = [] { return new httplib::ThreadPool(2 * CONCURRENT); };
    // As a production server would: no Nagle delay between its writes, and kept-alive connections
    // that serve more than httplib's default of five requests.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1'000'000);
    server_.set_keep_alive_timeout(60);
    server_.Get("/api/v1/small", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        ports_.insert(request.remote_port);
      }
      response.set_content(R"({"id":1,"name":"Small item"})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    server_.widen_backlog();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::size_t connections_seen() {
    std::lock_guard lock(mutex_);
    return ports_.size();
  }

 private:
  WideBacklogServer server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::set<int> ports_;
};

Server& server() {
  static Server* instance = new Server();
  return *instance;
}

std::filesystem::path scratch_dir() {
  static std::filesystem::path dir = [] {
    char name[] = "/tmp/trovena-gateway-bench-XXXXXX";
    std::filesystem::path made = mkdtemp(name);
    logging::init(made);  // as in the app: every trace line is appended to the log file
    return made;
  }();
  return dir;
}

// The gateway as the app builds it, with a token cached for the server's origin.
std::shared_ptr<api_client::DesktopApiClient> make_gateway() {
  auto config_file = scratch_dir() / "config.json";
  config::DesktopConfig config;
  config.backend_origin = server().origin();
  (void)config::write_config(config_file, config);
  api_client::DesktopApiClientOptions options;
  options.credentials = std::make_shared<credential_store::MemoryStore>();
  auto client = api_client::DesktopApiClient::create(config_file, options).value();
  auto stored =
      asio::co_spawn(runtime::shared().io(), client->store_access_token_for_current_backend("bench-token"),
                     asio::use_future);
  (void)stored.get();
  return client;
}

std::shared_ptr<api_client::DesktopApiClient> gateway() {
  static std::shared_ptr<api_client::DesktopApiClient> instance = make_gateway();
  return instance;
}

asio::awaitable<bool> gateway_get(std::shared_ptr<api_client::DesktopApiClient> client) {
  api_client::DesktopApiRequest request{"GET", "/small", std::nullopt, std::nullopt};
  auto response = co_await client->send(std::move(request));
  co_return response && response->status == 200;
}

asio::awaitable<bool> client_get(std::shared_ptr<http_client::Client> client, std::string url) {
  http_client::Request request{"GET", std::move(url), {{"Accept", "application/json"}}, std::nullopt};
  auto response = co_await client->send(std::move(request));
  if (!response) co_return false;
  auto body = co_await response->body();
  co_return body.has_value();
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl alone: one easy handle, reused, performing on the calling thread.
struct CurlAlone {
  CurlAlone() {
    easy = curl_easy_init();
    url = server().origin() + "/api/v1/small";
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, "User-Agent: TrovenaDesktop/0.1");
    headers = curl_slist_append(headers, "Authorization: Bearer bench-token");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  }
  ~CurlAlone() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
  }
  bool get() { return curl_easy_perform(easy) == CURLE_OK; }

  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
};

// Runs the task to its end on the calling thread. The result is taken by a completion handler, as the
// app's command dispatch takes it, not through a future: a promise's hand-over costs a futex wake
// per call, which the requests timed here never pay in the app.
template <class T>
T run_here(asio::awaitable<T> task) {
  static thread_local asio::io_context io(1);
  std::optional<T> result;
  asio::co_spawn(io, std::move(task), [&result](std::exception_ptr error, T value) {
    if (error) std::rethrow_exception(error);
    result.emplace(std::move(value));
  });
  io.restart();
  io.run();
  return std::move(*result);
}

// Hands the task to the shared runtime and waits for its result.
template <class T>
T via_runtime(asio::awaitable<T> task) {
  return asio::co_spawn(runtime::shared().io(), std::move(task), asio::use_future).get();
}

void BM_CurlAlone(benchmark::State& state) {
  CurlAlone curl;
  curl.get();
  for (auto _ : state) benchmark::DoNotOptimize(curl.get());
}

void BM_HttpClient(benchmark::State& state) {
  auto client = http_client::Client::create().value();
  const std::string url = server().origin() + "/api/v1/small";
  run_here(client_get(client, url));
  for (auto _ : state) benchmark::DoNotOptimize(run_here(client_get(client, url)));
}

void BM_HttpClientViaRuntime(benchmark::State& state) {
  auto client = http_client::Client::create().value();
  const std::string url = server().origin() + "/api/v1/small";
  via_runtime(client_get(client, url));
  for (auto _ : state) benchmark::DoNotOptimize(via_runtime(client_get(client, url)));
}

void BM_GatewaySend(benchmark::State& state) {
  auto client = gateway();
  run_here(gateway_get(client));
  for (auto _ : state) {
    if (!run_here(gateway_get(client))) state.SkipWithError("request failed");
  }
}

void BM_GatewaySendViaRuntime(benchmark::State& state) {
  auto client = gateway();
  via_runtime(gateway_get(client));
  for (auto _ : state) {
    if (!via_runtime(gateway_get(client))) state.SkipWithError("request failed");
  }
}

double median_us(std::vector<Clock::duration>& samples) {
  std::ranges::sort(samples);
  return std::chrono::duration<double, std::micro>(samples[samples.size() / 2]).count();
}

// The five in turn, request by request, so that drift of the machine touches all alike. Each way of
// awaiting has a client (and so a pooled connection) of its own: in the app one context, the
// runtime's, runs every request, so a connection never moves between contexts from one request to
// the next, as one shared here by the two ways would.
void BM_AddedLatency(benchmark::State& state) {
  CurlAlone curl;
  auto client = http_client::Client::create().value();
  auto runtime_client = http_client::Client::create().value();
  auto api = gateway();
  auto runtime_api = make_gateway();
  const std::string url = server().origin() + "/api/v1/small";
  curl.get();
  run_here(client_get(client, url));
  run_here(gateway_get(api));
  via_runtime(client_get(runtime_client, url));
  via_runtime(gateway_get(runtime_api));
  std::vector<Clock::duration> curl_times, client_times, gateway_times, client_runtime_times,
      gateway_runtime_times;
  for (auto _ : state) {
    auto t0 = Clock::now();
    curl.get();
    auto t1 = Clock::now();
    run_here(client_get(client, url));
    auto t2 = Clock::now();
    run_here(gateway_get(api));
    auto t3 = Clock::now();
    via_runtime(client_get(runtime_client, url));
    auto t4 = Clock::now();
    via_runtime(gateway_get(runtime_api));
    auto t5 = Clock::now();
    curl_times.push_back(t1 - t0);
    client_times.push_back(t2 - t1);
    gateway_times.push_back(t3 - t2);
    client_runtime_times.push_back(t4 - t3);
    gateway_runtime_times.push_back(t5 - t4);
  }
  double curl_median = median_us(curl_times);
  double client_median = median_us(client_times);
  double gateway_median = median_us(gateway_times);
  state.counters["curl_alone_us"] = curl_median;
  state.counters["http_client_us"] = client_median;
  state.counters["client_ratio"] = client_median / curl_median;
  state.counters["gateway_us"] = gateway_median;
  state.counters["added_us"] = gateway_median - curl_median;
  state.counters["http_client_runtime_us"] = median_us(client_runtime_times);
  state.counters["gateway_runtime_us"] = median_us(gateway_runtime_times);
}

// Two parts of every gateway request that are I/O of their own: one trace line (to standard error
// and the log file) and reading config.json.
void BM_TraceLine(benchmark::State& state) {
  (void)gateway();  // the log file is open
  for (auto _ : state) logging::log("[trace id=1 /small] send-await");
}

void BM_ReadConfig(benchmark::State& state) {
  (void)gateway();
  const auto config_file = scratch_dir() / "config.json";
  for (auto _ : state) benchmark::DoNotOptimize(config::read_config(config_file));
}

// The gateway's own read of the file's text: looked up and read afresh, kept open between reads.
void BM_ReadConfigTextKeptOpen(benchmark::State& state) {
  (void)gateway();
  config::ConfigFileReader reader(scratch_dir() / "config.json");
  for (auto _ : state) benchmark::DoNotOptimize(reader.read_text());
}

// 200 requests at once, round after round. The first round opens the connections (the gateway's
// other benchmarks left one in the pool); later rounds should open none.
void BM_Concurrent200(benchmark::State& state) {
  auto api = gateway();
  auto round = [&api] {
    std::vector<std::future<bool>> pending;
    pending.reserve(CONCURRENT);
    for (int i = 0; i < CONCURRENT; ++i) {
      pending.push_back(asio::co_spawn(runtime::shared().io(), gateway_get(api), asio::use_future));
    }
    int ok = 0;
    for (auto& answer : pending) ok += answer.get();
    return ok;
  };
  std::size_t connections_before = server().connections_seen();
  int failed = CONCURRENT - round();
  state.counters["first_round_connections"] =
      static_cast<double>(server().connections_seen() - connections_before);
  connections_before = server().connections_seen();
  for (auto _ : state) failed += CONCURRENT - round();
  state.counters["failed"] = failed;
  state.counters["later_rounds_new_connections"] =
      static_cast<double>(server().connections_seen() - connections_before);
  state.counters["requests_per_s"] =
      benchmark::Counter(static_cast<double>(CONCURRENT), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_CurlAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HttpClientViaRuntime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GatewaySend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GatewaySendViaRuntime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TraceLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadConfig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadConfigTextKeptOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddedLatency)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_Concurrent200)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
