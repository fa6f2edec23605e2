// Trovena's desktop host: builds the application on the shell, builds the compiled-in context on a
// thread with an 8 MiB stack, and runs the application until it quits.
#include "app_context.h"
#include "main_menu.h"
#include "main_setup.h"
#include "shell/app.h"
#include "shell/plugins.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

// The status of a process that stopped abnormally.
constexpr int ABNORMAL_EXIT = 101;

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::_Exit(ABNORMAL_EXIT);
}

// glibc raises its mmap threshold to the size of each large block freed; blocks that size then come
// from the heap, where they stay with the process once freed, so each upload's tens of megabytes
// grew the app anew. A fixed threshold keeps them mapped, and returned when freed.
void keep_large_blocks_mapped() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

}  // namespace

int main(int argc, char** argv) {
  keep_large_blocks_mapped();
  shell::Builder builder;
  builder.plugin(shell::opener_plugin({.intercept_links = true}))
      .plugin(shell::process_plugin())
      .plugin(shell::updater_plugin())
      .setup(app_setup::setup)
      .on_menu_event(app_menu::on_menu_event)
      .invoke_handler(app_setup::invoke_handler);

  std::optional<std::expected<shell::Context, std::string>> context;
  if (auto ran = app_setup::run_on_thread_with_stack(app_setup::CONTEXT_STACK_SIZE,
                                                     [&] { context = app_context::make(); });
      !ran)
    stop(ran.error());
  if (!context || !*context)
    stop("the generated application context failed during creation: " +
         (context ? context->error() : "no context"));

  auto status =
      builder.run(std::move(**context), shell::parse_run_options(std::span<char* const>(argv, argc)));
  if (!status) stop("error while running Trovena desktop app: " + status.error());
  // The process ends with the application. Static destructors are skipped: tasks on the runtime (the
  // update task's timer, a sign-in's listener) may still hold what they would destroy.
  std::fflush(nullptr);
  std::_Exit(*status);
}
