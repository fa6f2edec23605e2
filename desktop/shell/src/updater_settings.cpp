/*
 * Builds the updater's settings from the app's context; with SHELL_TEST_HOOKS defined, a non-empty
 * environment variable replaces all the endpoints.
 */
#include "shell/updater_settings.h"

#include <cstdlib>

namespace shell::updater {

Settings app_settings(const Context& context) {
  Settings settings{context.updater.endpoints, context.updater.pubkey, context.version, {}};
#ifdef SHELL_TEST_HOOKS
  if (const char* endpoint = std::getenv("SHELL_TEST_UPDATER_ENDPOINT"); endpoint && *endpoint)
    settings.endpoints = {endpoint};
#endif
  return settings;
}

}  // namespace shell::updater
