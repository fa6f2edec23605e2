#pragma once
// The host's one shared state, created by the setup hook and kept until the process ends.
#include "api_client.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct AppState {
  std::shared_ptr<api_client::DesktopApiClient> api;
  // The sign-in generation: starting a sign-in takes a new value, cancelling advances it. Shared on
  // its own so that a running sign-in task keeps it beyond the call that started it.
  std::shared_ptr<std::atomic<std::uint64_t>> auth_generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);
};
