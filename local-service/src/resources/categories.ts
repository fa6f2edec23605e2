// GET /categories: the item categories with their field definitions, the same for every database.
import { api } from "../http/router.ts";
import { allCategories } from "../store/categories.ts";

export default [api.get("/categories", (ctx) => ({ categories: allCategories(ctx.service.store) }))];
