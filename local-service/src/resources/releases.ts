// The updater's release feed: GET /desktop/latest.json and the packages beside it, served as they
// are from the folder given with --releases. Only plain file names directly in that folder.
import fs from "node:fs";
import path from "node:path";
import type { Context } from "../http/context.ts";
import { notFound } from "../http/errors.ts";
import { Reply } from "../http/reply.ts";
import { page } from "../http/router.ts";

const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._+-]*$/;

function contentType(name: string): string {
  if (name.endsWith(".json")) return "application/json; charset=utf-8";
  if (name.endsWith(".sig") || name.endsWith(".txt")) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

function serve(ctx: Context) {
  const folder = ctx.service.options.releasesDir;
  const name = ctx.text("file");
  if (folder === null) throw notFound("This service has no release feed.");
  if (!FILE_NAME.test(name)) throw notFound(`There is no release file ${name}.`);
  const file = path.join(folder, name);
  let stat: fs.Stats;
  try {
    stat = fs.statSync(file);
  } catch {
    throw notFound(`There is no release file ${name}.`);
  }
  if (!stat.isFile()) throw notFound(`There is no release file ${name}.`);
  return new Reply(200, { "content-type": contentType(name), "content-length": String(stat.size) }, fs.createReadStream(file));
}

export default [page.get("/desktop/{file:text}", serve)];
