// Reading processes from /proc, for the desktop benchmarks and the app's tests.
import { readFileSync, readdirSync } from "node:fs";

const TICKS = 100; // USER_HZ on Linux

/** Every process below `pid`, children before grandchildren. */
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const out = [];
  const walk = (p) => {
    for (const c of children.get(p) ?? []) {
      out.push(c);
      walk(c);
    }
  };
  walk(pid);
  return out;
}

/** The process's name, or "" once it has gone. */
export function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

/** True once the process has ended: gone, or a zombie waiting to be reaped. */
export function ended(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

/** CPU time (user + system) in ms of one thread of `pid` (its main thread by default). */
export function threadCpu(pid, tid = pid) {
  const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS;
}

/** CPU time in ms of each kind of thread of `pid`, numbered pools (llvmpipe-0, -1 …) summed. */
export function cpuByThreadKind(pid) {
  const kinds = {};
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const kind = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim().replace(/-\d+$/, "");
      kinds[kind] = (kinds[kind] ?? 0) + threadCpu(pid, tid);
    } catch {}
  }
  return kinds;
}
