#pragma once
// The plug-ins the shell offers besides its core built-ins.
#include "shell/app.h"

namespace shell {

struct OpenerOptions {
  bool intercept_links = true;  // hand qualifying link clicks to the opener (see links.h)
};

// shell:open_url {url}, within the scope of "opener:open-url".
Plugin opener_plugin(OpenerOptions options = {});

// shell:exit {code?}, shell:relaunch {}.
Plugin process_plugin();

// shell:updater_check {} → null or {version, current_version, notes, pub_date};
// shell:updater_download_and_install {} → null once installed, with "shell:updater-progress" events.
Plugin updater_plugin();

}  // namespace shell
