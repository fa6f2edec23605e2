// POST /databases/{db}/lookups {term, category}: a book by ISBN or a construction set by number
// from the offline catalogue; `match` is null when it has nothing. No request leaves the machine.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { coverPng, findInCatalogue } from "../store/lookup-catalogue.ts";
import { storeUpload } from "../store/uploads.ts";
import { databaseFor } from "./access.ts";

const CATEGORIES = ["book", "lego_set"] as const;

function lookup(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const fields = new Fields(unwrap(ctx.body));
  const term = fields.string("term", "Term", { required: true, max: 200 });
  const category = fields.source.category;
  if (!CATEGORIES.includes(category as (typeof CATEGORIES)[number])) fields.errors.push("Lookups cover books and construction sets only.");
  fields.check();

  const entry = findInCatalogue(category as string, (term as string).trim());
  if (!entry) return { match: null };
  const filename = `${entry.term}.png`;
  const bytes = coverPng(entry.colour);
  const upload = storeUpload(ctx.service.store, {
    database_id: database.id,
    user_id: ctx.user.id,
    kind: "image",
    filename,
    content_type: "image/png",
    bytes,
    now: ctx.service.nowSeconds(),
  });
  return {
    match: {
      name: entry.name,
      provider: entry.provider,
      properties: Object.entries(entry.properties).map(([key, value]) => ({ key, value })),
      identifiers: entry.identifiers,
      // Stored files are served only once a record refers to them: the preview travels inline.
      image: { signed_id: upload.signed_id, url: `data:image/png;base64,${bytes.toString("base64")}`, filename },
    },
  };
}

export default [api.post("/databases/{db}/lookups", lookup)];
