import { describe, expect, it } from "vitest";
import { screen, within } from "@testing-library/react";
import { DatabaseSettingsPage } from "../database-settings-page";
import { DATABASE, renderAdminPage, serve } from "@/test/admin-page-harness";

describe("the settings hub", () => {
  it("links every settings page in its two sections, in order", () => {
    serve(() => Response.json({}));
    renderAdminPage(<DatabaseSettingsPage />);
    expect(document.title).toBe(`Settings · ${DATABASE.name} · Trovena`);
    const tiles = (name: string) =>
      within(screen.getByRole("region", { name })).getAllByRole("link").map((link) => [
        link.querySelector("span > span")?.textContent,
        link.getAttribute("href"),
      ]);
    const base = `/databases/${DATABASE.id}/settings`;
    expect(tiles("Database")).toEqual([
      ["General", `${base}/general`],
      ["Members", `${base}/members`],
      ["Exports", `${base}/exports`],
    ]);
    // The section's line names what it covers: members, printing and database-wide preferences.
    const intro = within(screen.getByRole("region", { name: "Database" })).getByRole("heading", { name: "Database" }).nextElementSibling;
    expect(intro?.textContent).toMatch(/members.*printing.*database-wide preferences/i);
    expect(tiles("Item metadata")).toEqual([
      ["Locations", `${base}/locations`],
      ["Owners", `${base}/owners`],
      ["Assignees", `${base}/assignees`],
      ["Sources", `${base}/sources`],
      ["Conditions", `${base}/conditions`],
      ["Statuses", `${base}/statuses`],
      ["Borrowers", `${base}/borrowers`],
      ["Acquisition Types", `${base}/acquisition-types`],
      ["Warranty Types", `${base}/warranty-types`],
      ["Identifier Types", `${base}/identifier-types`],
    ]);
  });
});
