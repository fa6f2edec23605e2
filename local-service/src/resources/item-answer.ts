import type { Context } from "../http/context.ts";
import { notFound } from "../http/errors.ts";
import { itemById } from "../store/items.ts";
import { itemView } from "./item-view.ts";

/** `{ item }` as GET /items/{id} answers it. */
export function itemAnswer(ctx: Context, id: number) {
  const item = itemById(ctx.service.store, id);
  if (!item) throw notFound("Item not found.");
  return { item: itemView(ctx.service.store, item, ctx.service.now(), ctx.service.authOrigin()) };
}
