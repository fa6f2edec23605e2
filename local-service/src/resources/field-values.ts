// GET /databases/{db}/categories/{category}/field_values: the values the database's items hold for
// each suggesting text field of a category, to offer as suggestions.
import type { Context } from "../http/context.ts";
import { notFound } from "../http/errors.ts";
import { api } from "../http/router.ts";
import type { CategoryField } from "../store/records.ts";
import { databaseFor } from "./access.ts";

function list(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const store = ctx.service.store;
  const category = store.categories.get(ctx.text("category"));
  if (!category) throw notFound("Category not found.");
  const fields = (category.fields as CategoryField[]).filter((field) => field.type === "string" && field.selectable);
  const items = store.items.all({ database_id: database.id, category_id: category.id });
  const values_by_field: Record<string, string[]> = {};
  for (const field of fields) {
    const seen = new Map<string, string>();
    for (const item of items) {
      const value = item.properties.find((p) => p.key === field.name)?.value?.trim();
      if (value && !seen.has(value.toLowerCase())) seen.set(value.toLowerCase(), value);
    }
    values_by_field[field.name] = [...seen.values()].sort((a, b) => a.localeCompare(b, "en", { sensitivity: "base" }));
  }
  return { values_by_field };
}

export default [api.get("/databases/{db}/categories/{category:text}/field_values", list)];
