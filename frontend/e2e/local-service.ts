// The real local service for end-to-end tests: started on a free loopback port with the test seed
// and its test control, stopped by the caller.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const BIN = fileURLToPath(new URL("../../local-service/bin/local-service.mjs", import.meta.url));
const READY = /local-service: listening on (http:\/\/127\.0\.0\.1:\d+)/;

export interface RunningService {
  /** The address it listens on, http://127.0.0.1:PORT. */
  url: string;
  port: number;
  stop: () => Promise<void>;
}

export interface ServiceSettings {
  /** The seed of the new data folder; "test" unless told. */
  seed?: "test" | "large" | "dashboard";
  /** Where the service's clock stands (YYYY-MM-DD); the real clock when absent. */
  now?: string;
}

export async function startLocalService(websiteOrigins: string[], settings: ServiceSettings = {}): Promise<RunningService> {
  const data = mkdtempSync(join(tmpdir(), "trovena-e2e-service-"));
  const args = [BIN, "--port", "0", "--seed", settings.seed ?? "test", "--test-control", "--quiet", "--data", data];
  if (settings.now) args.push("--now", settings.now);
  for (const origin of websiteOrigins) args.push("--website-origin", origin);
  const child: ChildProcess = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const url = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`local-service did not start:\n${output}`)), 30_000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const ready = READY.exec(output);
      if (ready) {
        clearTimeout(timer);
        resolve(ready[1]!);
      }
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", onData);
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`local-service exited with ${code}:\n${output}`));
    });
  });
  return {
    url,
    port: Number(new URL(url).port),
    stop: async () => {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        child.kill("SIGTERM");
        await exited;
      }
      rmSync(data, { recursive: true, force: true });
    },
  };
}
