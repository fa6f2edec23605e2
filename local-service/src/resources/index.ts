// Every resource of the service. A new resource is one module that exports its route list as
// default; add it to the list below.
import type { RouteDef } from "../http/router.ts";
import type { ServiceOptions } from "../options.ts";
import activeLoans from "./active-loans.ts";
import auth from "./auth.ts";
import bulkUpdate from "./bulk-update.ts";
import itemCreate from "./item-create.ts";
import lookups from "./lookups.ts";
import categories from "./categories.ts";
import databases from "./databases.ts";
import fieldValues from "./field-values.ts";
import files from "./files.ts";
import identities from "./identities.ts";
import itemFilters from "./item-filters.ts";
import itemRecords from "./item-records.ts";
import itemSearch from "./item-search.ts";
import itemWrites from "./item-writes.ts";
import items from "./items.ts";
import labelProfiles from "./label-profiles.ts";
import members from "./members.ts";
import exportsResource from "./exports.ts";
import adminControl from "./admin-control.ts";
import passkeys from "./passkeys.ts";
import referenceLists from "./reference-lists.ts";
import searchContext from "./search-context.ts";
import stats from "./stats.ts";
import releases from "./releases.ts";
import signInPage from "./sign-in-page.ts";
import tags from "./tags.ts";
import uploads from "./uploads.ts";
import testControl from "./test-control.ts";
import user from "./user.ts";

const RESOURCES: RouteDef[][] = [
  auth,
  signInPage,
  user,
  passkeys,
  identities,
  databases,
  referenceLists,
  categories,
  tags,
  items,
  itemWrites,
  itemRecords,
  fieldValues,
  uploads,
  files,
  itemSearch,
  searchContext,
  itemFilters,
  stats,
  activeLoans,
  bulkUpdate,
  itemCreate,
  lookups,
  labelProfiles,
  members,
  exportsResource,
  releases,
];

export function routesFor(options: Pick<ServiceOptions, "testControl">): RouteDef[] {
  return [...RESOURCES.flat(), ...(options.testControl ? [...testControl, ...adminControl] : [])];
}
