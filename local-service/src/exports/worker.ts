// The export worker: takes pending exports one at a time, outside any request. Each step that
// touches the store is one short transaction of its own (queued with the requests); reading the
// files and zipping them runs with the store free, so requests go on being answered meanwhile.
// Whatever fails on the way, the store included, ends that export as failed, never the process; a
// stop lets the export being built finish first.
import { randomBytes } from "node:crypto";
import { removeArchive, writeArchive } from "../store/export-files.ts";
import type { ExportRecord } from "../store/records.ts";
import type { Outbox } from "../outbox.ts";
import type { Store } from "../store/store.ts";
import { buildZip, readExportContents, type ExportContents } from "./archive.ts";

export const RETENTION_SECONDS = 7 * 24 * 60 * 60;

function archiveName(databaseName: string, record: ExportRecord): string {
  const slug = databaseName.normalize("NFKD").replace(/[^\w-]+/g, "-").replace(/^-+|-+$/g, "").toLowerCase() || "database";
  const stamp = new Date(record.created_at * 1000).toISOString().slice(0, 10);
  return `${slug}-export-${stamp}-${record.id}.zip`;
}

/** What the worker needs of the service. */
export interface ExportHost {
  readonly store: Store;
  readonly outbox: Outbox;
  nowSeconds(): number;
}

type Outcome = { bytes: Buffer } | { error: string };

interface Job {
  record: ExportRecord;
  databaseName: string;
  contents: ExportContents;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class ExportWorker {
  /** Test control: the next export created stays pending while held. */
  private holdNext = false;
  private readonly held = new Set<number>();
  /** Test control: the next export taken stays generating until released. */
  private holdNextBuild = false;
  private releaseHeldBuild: (() => void) | null = null;
  /** Test control: the next export built fails with this message. */
  private failNext: string | null = null;
  /** The queue's run while one goes on. */
  private running: Promise<void> | null = null;
  private again = false;
  private stopping = false;

  constructor(private readonly service: ExportHost) {}

  /** At start: an export cut short by a stop is built again. */
  resume(): void {
    const store = this.service.store;
    store.transaction(() => {
      for (const record of store.exports.all({ status: "generating" })) store.exports.update(record.id, { status: "pending" });
    });
    if (store.exports.count({ status: "pending" }) > 0) this.kick();
  }

  /** Called when an export is created (inside its request); starts the worker after that request. */
  created(id: number): void {
    if (this.holdNext) {
      this.holdNext = false;
      this.held.add(id);
      return;
    }
    this.kick();
  }

  hold(): void {
    this.holdNext = true;
  }

  holdBuild(): void {
    this.holdNextBuild = true;
  }

  fail(message: string): void {
    this.failNext = message;
  }

  release(): void {
    this.holdNext = false;
    this.held.clear();
    this.releaseBuild();
    this.kick();
  }

  clear(): void {
    this.holdNext = false;
    this.held.clear();
    this.releaseBuild();
    this.failNext = null;
  }

  /** Runs the queue soon; a run already going picks up what was added. */
  kick(): void {
    if (this.stopping) return;
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = new Promise<void>((resolve) => setImmediate(resolve))
      .then(() => this.drain())
      // drain answers every failure of an export on the export; what is left is the store refusing
      // even that, and the service goes on without the worker's run.
      .catch((error: unknown) => console.error("local-service: the export worker stopped:", error))
      .finally(() => {
        this.running = null;
        if (this.again) {
          this.again = false;
          this.kick();
        }
      });
  }

  /** Resolves once nothing is waiting to be built (benchmarks and tests). */
  async idle(): Promise<void> {
    while (this.running) await this.running;
  }

  /**
   * Takes no more exports and resolves once the one being built is finished and recorded, so the
   * store can be closed. Exports still pending are built at the next start.
   */
  async stop(): Promise<void> {
    this.stopping = true;
    this.releaseBuild();
    await this.idle();
  }

  private releaseBuild(): void {
    this.holdNextBuild = false;
    this.releaseHeldBuild?.();
    this.releaseHeldBuild = null;
  }

  private async drain(): Promise<void> {
    while (!this.stopping) {
      const job = await this.take();
      if (!job) return;
      if (job === "failed") continue;
      await this.build(job);
    }
  }

  /** The next pending export, now generating, with what its archive holds; "failed" when taking it failed. */
  private async take(): Promise<Job | "failed" | null> {
    const store = this.service.store;
    const taken: { id?: number } = {};
    try {
      return await store.request(() => {
        const pending = store.exports.all({ status: "pending" }, "created_at, id").find((record) => !this.held.has(record.id));
        if (!pending) return null;
        taken.id = pending.id;
        const database = store.databases.get(pending.database_id);
        if (!database) return null;
        store.exports.update(pending.id, { status: "generating" });
        return { record: pending, databaseName: database.name, contents: readExportContents(store, database.id) };
      });
    } catch (error) {
      // Rolled back: still pending. Failed instead, so the next run does not take it again.
      if (taken.id === undefined) throw error;
      await this.markFailed(taken.id, `The export could not be started: ${messageOf(error)}`);
      return "failed";
    }
  }

  private async markFailed(id: number, message: string): Promise<void> {
    const store = this.service.store;
    await store.request(() => {
      if (store.exports.get(id)) store.exports.update(id, { status: "failed", failure_message: message, finished_at: this.service.nowSeconds() });
    });
  }

  private async build(job: Job): Promise<void> {
    const store = this.service.store;
    const { record } = job;
    if (this.holdNextBuild) {
      this.holdNextBuild = false;
      await new Promise<void>((resolve) => (this.releaseHeldBuild = resolve));
    }
    let outcome: Outcome;
    try {
      if (this.failNext !== null) {
        const message = this.failNext;
        this.failNext = null;
        throw new Error(message);
      }
      outcome = { bytes: await buildZip(store, job.contents, new Date(record.created_at * 1000)) };
    } catch (error) {
      outcome = { error: error instanceof Error && error.message !== "" ? error.message : "The archive could not be built." };
    }
    const storedName = "bytes" in outcome ? randomBytes(16).toString("hex") : null;
    try {
      if ("bytes" in outcome && storedName) writeArchive(store, storedName, outcome.bytes);
    } catch (error) {
      outcome = { error: `The archive could not be stored: ${messageOf(error)}` };
    }
    try {
      await this.record(job, outcome, storedName);
    } catch (error) {
      if (storedName) removeArchive(store, storedName);
      await this.markFailed(record.id, `The export could not be recorded: ${messageOf(error)}`);
    }
  }

  private record(job: Job, outcome: Outcome, storedName: string | null): Promise<void> {
    const store = this.service.store;
    const { record } = job;
    return store.request(() => {
      const now = this.service.nowSeconds();
      const current = store.exports.get(record.id);
      // Deleted with its database meanwhile: nothing to record (the archive goes with the leftovers).
      if (!current) {
        if (storedName) removeArchive(store, storedName);
        return;
      }
      if ("error" in outcome) {
        store.exports.update(record.id, { status: "failed", failure_message: outcome.error, finished_at: now });
        return;
      }
      const filename = archiveName(job.databaseName, record);
      store.exports.update(record.id, {
        status: "ready",
        stored_name: storedName,
        byte_size: outcome.bytes.length,
        archive_filename: filename,
        finished_at: now,
        expires_at: now + RETENTION_SECONDS,
        download_secret: randomBytes(32).toString("base64url"),
      });
      const user = record.user_id === null ? undefined : store.users.get(record.user_id);
      if (user) {
        this.service.outbox.send({
          to: user.email,
          subject: `Your export of ${job.databaseName} is ready`,
          text: `The archive ${filename} can be downloaded from the exports page for 7 days.`,
          sent_at: now,
        });
      }
    });
  }
}
