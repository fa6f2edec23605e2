// GET /categories: the item categories with their field definitions, the same for every database.
import { api } from "../http/router.ts";

export default [api.get("/categories", (ctx) => ({ categories: ctx.service.store.state.categories }))];
