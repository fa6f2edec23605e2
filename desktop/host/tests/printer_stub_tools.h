#pragma once
// Stub `lp` and `lpstat` on PATH, for what a real CUPS will not do on demand. PATH is the stubs'
// folder alone (they set their own for the tools they use), so a stub that is removed cannot be
// replaced by the machine's real tool. PATH is process-wide: only test executables of their own use
// these.
//
// The stubs record every call in calls/ (one file per call: its arguments, one per line; for lp also
// a copy of the file it was given) and answer from the files of the control folder:
//   lp.out, lp.err, lp.status           lp's output and exit status; without lp.out lp names a new job
//                                       "QUEUE-N" after its temporary folder and lists it in jobs/,
//                                       in German when the locale's language is (as the real lp does)
//   lpstat-e.out / .err / .status       the answer to lpstat -e
//   lpstat-W.N.out / .err / .status     the answer to the Nth lpstat -W poll, else lpstat-W.out …;
//                                       without either, every job in jobs/ is listed as queued
//                                       (with the line of `job-detail` below it, if present) until
//                                       the file `release` exists
// Each call's environment goes to calls/env-… (one variable a line).
#include "printer_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace printer_test {

// Shell built-ins wherever they do: every process a stub starts costs a poll's worth of time.
inline constexpr std::string_view stub_lp = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
d="$TROVENA_STUB_DIR"
call="$d/calls/lp.$$"
printf '%s\n' "$@" > "$call"
env > "$d/calls/env-lp.$$"
for file in "$@"; do :; done
cp "$file" "$call.pdf"
if [ -f "$d/lp.out" ]; then
  cat "$d/lp.out"
else
  dir="${file%/*}"
  job="$2-${dir##*/}"
  : > "$d/jobs/$job"
  case "${LC_ALL:-${LC_MESSAGES:-$LANG}}" in
    de*) echo "Anfrage-ID ist $job (1 Datei(en))" ;;
    *) echo "request id is $job (1 file(s))" ;;
  esac
fi
[ -f "$d/lp.err" ] && cat "$d/lp.err" >&2
status=0
[ -f "$d/lp.status" ] && read -r status < "$d/lp.status"
exit "$status"
)sh";

inline constexpr std::string_view stub_lpstat = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
d="$TROVENA_STUB_DIR"
if [ "$1" = "-e" ]; then kind=e; else kind=W; fi
printf '%s\n' "$@" > "$d/calls/lpstat-$kind.$$"
env > "$d/calls/env-lpstat-$kind.$$"
queue="$5"
set -- "$d"/calls/lpstat-$kind.*
answer="$d/lpstat-$kind.$#"
[ -e "$answer.out" ] || [ -e "$answer.status" ] || answer="$d/lpstat-$kind"
if [ -e "$answer.out" ] || [ -e "$answer.status" ] || [ "$kind" = e ]; then
  [ -f "$answer.out" ] && cat "$answer.out"
  [ -f "$answer.err" ] && cat "$answer.err" >&2
  status=0
  [ -f "$answer.status" ] && read -r status < "$answer.status"
  exit "$status"
fi
[ -e "$d/release" ] && exit 0
for job in "$d"/jobs/*; do
  [ -e "$job" ] || continue
  printf '%s            user            615   Mon 01 Jan 2026 10:00:00 AM UTC\n\tqueued for %s\n' "${job##*/}" "$queue"
  if [ -f "$d/job-detail" ]; then printf '\t%s\n' "$(cat "$d/job-detail")"; fi
done
)sh";

class StubToolsTest : public PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    bin = root / "bin";
    control = root / "stub";
    for (const auto& dir : {bin, control, control / "calls", control / "jobs"})
      std::filesystem::create_directories(dir);
    install("lp", stub_lp);
    install("lpstat", stub_lpstat);
    setenv("PATH", bin.c_str(), 1);
    setenv("TROVENA_STUB_DIR", control.c_str(), 1);
  }

  void install(const std::string& name, std::string_view script) {
    write_file(bin / name, script);
    ::chmod((bin / name).c_str(), 0755);
  }

  void answer(const std::string& name, std::string_view text) { write_file(control / name, text); }

  struct Call {
    std::vector<std::string> args;
    std::string file;                      // lp only: the bytes of the file it was given
    std::vector<std::string> environment;  // NAME=value
  };

  // The calls of one tool ("lp", "lpstat-e", "lpstat-W"), in no particular order.
  std::vector<Call> calls(const std::string& kind) const {
    std::vector<Call> out;
    for (const auto& entry : std::filesystem::directory_iterator(control / "calls")) {
      const auto name = entry.path().filename().string();
      if (!name.starts_with(kind + ".") || name.ends_with(".pdf")) continue;
      Call call;
      std::istringstream lines(read_file(entry.path()));
      for (std::string line; std::getline(lines, line);) call.args.push_back(line);
      if (kind == "lp") call.file = read_file(entry.path().string() + ".pdf");
      std::istringstream environment(read_file(control / "calls" / ("env-" + name)));
      for (std::string line; std::getline(environment, line);) call.environment.push_back(line);
      out.push_back(std::move(call));
    }
    return out;
  }

  std::filesystem::path bin;
  std::filesystem::path control;
};

}  // namespace printer_test
