// Items: one item, and its label as a PDF.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { Fields, isObject, unwrap } from "../http/validate.ts";
import { labelPdf } from "../pdf/label-pdf.ts";
import { LABEL_PROFILES } from "../store/label-profiles.ts";
import { itemFor } from "./access.ts";
import { itemView } from "./item-view.ts";

function show(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  return { item: itemView(ctx.service.store, item, ctx.service.now(), ctx.service.authOrigin()) };
}

function renderLabel(ctx: Context) {
  const { item } = itemFor(ctx, ctx.int("id"));
  const fields = new Fields(unwrap(ctx.body));
  const requested = fields.source.label_profile;
  const id = isObject(requested) && typeof requested.id === "string" ? requested.id : null;
  const profile = id === null ? undefined : LABEL_PROFILES.find((p) => p.id === id);
  if (id === null) fields.errors.push("Label profile must name a label profile by id.");
  else if (!profile) fields.errors.push(`Label profile ${id} does not exist.`);
  fields.check();
  const pdf = labelPdf({ widthMm: profile!.label_width_mm, heightMm: profile!.label_height_mm, tag: item.item_tag, name: item.name });
  const filename = `${item.item_tag.replace(/[^A-Za-z0-9._-]+/g, "_") || `item-${item.id}`}-${profile!.id}.pdf`;
  return { label: { payload_base64: pdf.toString("base64"), payload_format: "application/pdf", filename } };
}

export default [api.get("/items/{id}", show), api.post("/items/{id}/render_label", renderLabel)];
