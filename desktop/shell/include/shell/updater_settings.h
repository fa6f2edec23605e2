#pragma once
// The self-updater's settings for the running application: the release feed and public key of its
// compiled-in context, and its version.
#include "shell/context.h"
#include "shell/updater.h"

namespace shell::updater {

// A build for the tests (SHELL_TEST_HOOKS) asks the feed that SHELL_TEST_UPDATER_ENDPOINT names, when
// set, in place of the compiled-in ones: the real app is then tested against a feed on loopback.
Settings app_settings(const Context& context);

}  // namespace shell::updater
