// The command line: local-service [options] (see --help).
import { parseCommandLine, USAGE, UsageError } from "./options.ts";
import { startService } from "./service.ts";

async function main(): Promise<number> {
  let options;
  try {
    options = parseCommandLine(process.argv.slice(2));
  } catch (error) {
    if (error instanceof UsageError) {
      process.stderr.write(`local-service: ${error.message}\n\n${USAGE}`);
      return 2;
    }
    throw error;
  }
  if (options === "help") {
    process.stdout.write(USAGE);
    return 0;
  }
  let running;
  try {
    running = await startService(options);
  } catch (error) {
    process.stderr.write(`local-service: ${(error as Error).message}\n`);
    return 1;
  }
  const { service } = running;
  const snapshot = service.store.file ? `state in ${service.store.file}` : "state in memory";
  console.log(`local-service: listening on ${running.url} (${snapshot}${options.testControl ? ", test control on" : ""})`);
  const stop = (signal: string) => {
    console.log(`local-service: ${signal}, stopping`);
    void running.close().then(() => process.exit(0));
  };
  process.once("SIGINT", () => stop("SIGINT"));
  process.once("SIGTERM", () => stop("SIGTERM"));
  return -1;
}

const code = await main();
if (code >= 0) process.exit(code);
