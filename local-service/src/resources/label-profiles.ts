// GET /label_profiles: the label formats, the same for everyone.
import { api } from "../http/router.ts";
import { LABEL_PROFILES } from "../store/label-profiles.ts";

export default [api.get("/label_profiles", () => ({ label_profiles: LABEL_PROFILES }))];
