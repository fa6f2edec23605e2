// axe-core in the page under test: the WCAG 2.0, 2.1 and 2.2 rules of levels A and AA over what the
// page shows at that moment. A finding can be let through only for the elements an allowance names.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const WCAG_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"];

/**
 * A finding of one rule on the elements that match `selector`, accepted for the reason given; for
 * colour contrast only with one of the `pairs` of text and background colours ("#rrggbb/#rrggbb").
 */
export interface Allowance {
  rule: string;
  selector: string;
  pairs?: readonly string[];
  why: string;
}

interface Finding {
  rule: string;
  target: string;
  html: string;
  summary: string;
  allowed: boolean;
}

/**
 * The page's violations (or those inside the element `within` selects), one line each: the rule,
 * the element and what is wrong. Findings on elements that an allowance names for that rule are
 * left out.
 */
export async function axeViolations(page: Page, allowances: readonly Allowance[] = [], within?: string): Promise<string[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: AXE_SOURCE });
  const findings = await page.evaluate(
    async ([tags, allowed, scope]) => {
      type Axe = {
        run: (
          context: Document | Element,
          options: object,
        ) => Promise<{
          violations: {
            id: string;
            nodes: { target: unknown[]; html: string; failureSummary?: string; any: { data?: { fgColor?: string; bgColor?: string } | null }[] }[];
          }[];
        }>;
      };
      const axe = (window as unknown as { axe: Axe }).axe;
      const context = scope ? document.querySelector(scope) : document;
      if (!context) throw new Error(`nothing matches ${scope}`);
      const result = await axe.run(context, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] });
      return result.violations.flatMap((violation) =>
        violation.nodes.map((node) => {
          const target = node.target.map(String).join(" ");
          const element = node.target.length === 1 ? document.querySelector(String(node.target[0])) : null;
          const colours = node.any.find((check) => check.data?.fgColor)?.data;
          const pair = colours ? `${colours.fgColor}/${colours.bgColor}` : null;
          return {
            rule: violation.id,
            target,
            html: node.html.slice(0, 160),
            summary: (node.failureSummary ?? "").split("\n").slice(1).join(" ").trim(),
            allowed:
              element !== null &&
              allowed.some((a) => a.rule === violation.id && element.matches(a.selector) && (a.pairs === undefined || (pair !== null && a.pairs.includes(pair)))),
          };
        }),
      );
    },
    [WCAG_TAGS, allowances.map(({ rule, selector, pairs }) => ({ rule, selector, pairs })), within ?? null] as const,
  );
  return (findings as Finding[]).filter((f) => !f.allowed).map((f) => `${f.rule} at ${f.target}: ${f.summary} — ${f.html}`);
}
