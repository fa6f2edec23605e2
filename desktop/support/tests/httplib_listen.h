#pragma once
// Starts a bound cpp-httplib server's accept loop on a thread of its own.
#include <httplib.h>

#include <chrono>
#include <thread>

namespace test_servers {

// Returns once the loop runs. cpp-httplib 0.11's stop() does nothing before that, so a server
// stopped right after it was started (a test that never reaches it) would keep its thread forever.
// The server must have been bound: its loop then always starts.
inline std::thread listen_in_background(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace test_servers
