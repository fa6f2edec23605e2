// The signed-in user.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { Fields, unwrap } from "../http/validate.ts";
import { userView } from "./access.ts";

const MAX_NAME = 60;

function update(ctx: Context) {
  const fields = new Fields(unwrap(ctx.body));
  const name = fields.string("name", "Name", { max: MAX_NAME });
  fields.check();
  const user = ctx.user;
  if (name) {
    user.name = name;
    ctx.service.store.users.update(user.id, { name });
  }
  return { user: userView(user) };
}

export default [api.get("/user", (ctx) => ({ user: userView(ctx.user) })), api.patch("/user", update)];
