// The criteria an address brings to the items page (from the top bar search, tag chips and the
// dashboard's links); the page applies them and then removes them from the address.
import type { FilterCondition } from "@/api/records";

export const CRITERIA_PARAMS = ["q", "warranty", "tag", "loan"] as const;

export interface UrlCriteria {
  /** The `q` parameter, untrimmed; undefined when absent. */
  text: string | undefined;
  /** Filters of the valid `warranty`, `tag` and `loan` parameters, in that order. */
  filters: FilterCondition[];
}

const WARRANTY = ["expiring_soon", "recently_expired"];
const LOAN = ["active", "returned"];

/** The criteria of an address, or null when it brings none. */
export function readUrlCriteria(params: URLSearchParams): UrlCriteria | null {
  const filters: FilterCondition[] = [];
  const warranty = params.get("warranty");
  if (warranty !== null && WARRANTY.includes(warranty)) {
    filters.push({ field: "warranty_status", operator: "equals", value: warranty });
  }
  const tag = params.get("tag");
  if (tag !== null && /^\d+$/.test(tag)) filters.push({ field: "tag_id", operator: "equals", value: Number(tag) });
  const loan = params.get("loan");
  if (loan !== null && LOAN.includes(loan)) filters.push({ field: "loan_status", operator: "equals", value: loan });
  const text = params.get("q") ?? undefined;
  if (text === undefined && filters.length === 0) return null;
  return { text, filters };
}

/** The address's parameters without the four the page takes. */
export function withoutCriteria(params: URLSearchParams): URLSearchParams {
  const rest = new URLSearchParams(params);
  for (const name of CRITERIA_PARAMS) rest.delete(name);
  return rest;
}
