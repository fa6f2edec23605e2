import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ApiError } from "@/api/errors";
import { ExportsPage } from "../exports-page";
import { DATABASE, MEMBER_DATABASE, failure, renderAdminPage, serve } from "@/test/admin-page-harness";
import { exportErrorMessage, exportLine, STATUS_LOOKS, type DatabaseExport } from "./export-records";
import { ExportRow } from "./export-row";

const BASE: DatabaseExport = {
  id: 12,
  status: "ready",
  archive_filename: "home-export.zip",
  archive_byte_size: 3_145_728,
  created_at: 1_700_000_000,
  expires_at: 1_700_604_800,
  removed_at: null,
  failure_message: null,
  download_url: "http://service.test/export-archives/12/home-export.zip?expires=1&signature=x",
};

const listPath = `GET /databases/${DATABASE.id}/exports`;

afterEach(() => {
  vi.useRealTimers();
});

describe("an export row", () => {
  it.each([
    ["pending", "Pending", "soft-warning", "Queued"],
    ["generating", "Generating", "soft-accent", "Generating"],
    ["ready", "Ready", "soft-success", "Unavailable"],
    ["removed", "Removed", "soft-primary", "Archive removed"],
    ["failed", "Failed", "soft-destructive", "No archive"],
  ] as const)("%s: badge %s (%s), %s where nothing is offered", (status, badge, variant, text) => {
    render(
      <ul>
        <ExportRow item={{ ...BASE, status, download_url: null }} />
      </ul>,
    );
    const shownBadge = document.querySelector("[data-slot=badge]")!;
    expect(shownBadge).toHaveTextContent(badge);
    expect(shownBadge.getAttribute("data-variant")).toBe(variant);
    expect(screen.getByTestId("export-status-text")).toHaveTextContent(text);
    expect(screen.queryByRole("link")).toBeNull();
    expect(STATUS_LOOKS[status].badge).toBe(badge);
  });

  it("offers a ready archive as a plain link, and names an export without an archive by its id", async () => {
    renderAdminPage(
      <ul>
        <ExportRow item={BASE} />
        <ExportRow item={{ ...BASE, id: 13, status: "failed", archive_filename: null, failure_message: "The disk is full." }} />
      </ul>,
    );
    const link = await screen.findByRole("link", { name: "Download" });
    expect(link).toHaveAttribute("href", BASE.download_url);
    expect(link).not.toHaveAttribute("target");
    expect(screen.getByText("Export #13")).toBeInTheDocument();
    expect(screen.getByText("The disk is full.")).toBeInTheDocument();
  });

  it.each([
    [{}, "Requested T1700000000 - 3 MiB - expires T1700604800"],
    [{ archive_byte_size: 1_572_864 }, "Requested T1700000000 - 1.5 MiB - expires T1700604800"],
    [{ status: "pending", archive_byte_size: null, expires_at: null }, "Requested T1700000000"],
    [{ status: "removed", removed_at: 1_700_700_000 }, "Requested T1700000000 - 3 MiB - removed T1700700000"],
    [{ expires_at: null }, "Requested T1700000000 - 3 MiB"],
  ] as [Partial<DatabaseExport>, string][])("line of %j", (change, line) => {
    expect(exportLine({ ...BASE, ...change }, (seconds) => `T${seconds}`)).toBe(line);
  });
});

describe("exportErrorMessage", () => {
  const apiError = (code: string, detail?: Record<string, unknown>, message = "Refused by the service.") =>
    new ApiError(
      { code, description: "", ...(detail === undefined ? {} : { detail: { message, ...detail } }) },
      { status: 409, statusText: "Conflict", requestUrl: "/x", responseType: "basic" },
    );
  it.each([
    ["a running export", apiError("export_unavailable", { reason: "active_export_exists" }), "An export is already running."],
    ["another reason", apiError("export_unavailable", { reason: "quota" }), "Refused by the service."],
    ["a reason that is no text", apiError("export_unavailable", { reason: 3 }), "Refused by the service."],
    ["another code", apiError("forbidden", {}, "Only the owner may."), "Only the owner may."],
    ["an error without a message", new ApiError({ code: "" }, { status: 500, statusText: "", requestUrl: "/x", responseType: "basic" }), "Please try again."],
    ["a network failure", new TypeError("Failed to fetch"), "Failed to fetch"],
    ["anything else", "nope", "Please try again."],
  ])("%s", (_what, error, message) => {
    expect(exportErrorMessage(error, "Please try again.")).toBe(message);
  });
});

describe("the exports page", () => {
  it("shows a non-owner only the warning and requests nothing", () => {
    const { paths } = serve(() => Response.json({ exports: [] }));
    renderAdminPage(<ExportsPage />, MEMBER_DATABASE);
    expect(screen.getByText("Only database owners can request and download exports.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Start export" })).toBeNull();
    expect(paths().filter((p) => p.includes("/databases/"))).toEqual([]);
  });

  it("polls every 5 s while an export is active and stops once none is", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    let status: DatabaseExport["status"] = "pending";
    const { paths } = serve(() => Response.json({ exports: [{ ...BASE, status, download_url: status === "ready" ? BASE.download_url : null }] }));
    renderAdminPage(<ExportsPage />);
    const lists = () => paths().filter((p) => p === listPath).length;
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(lists()).toBe(1);
    expect(screen.getByText("Export in progress")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start export" })).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(4800));
    expect(lists()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(lists()).toBe(2);
    status = "ready";
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(lists()).toBe(3);
    expect(screen.getByRole("link", { name: "Download" })).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(lists()).toBe(3);
    expect(screen.queryByText("Export in progress")).toBeNull();
  });

  it("keeps Start busy until the list loaded again shows the new export", async () => {
    const user = userEvent.setup();
    let created = false;
    let releaseList: (() => void) | undefined;
    serve((method) => {
      if (method === "POST") {
        created = true;
        return Response.json({ export: { ...BASE, status: "pending" } }, { status: 201 });
      }
      const answer = Response.json({ exports: created ? [{ ...BASE, status: "pending", download_url: null }] : [] });
      return created ? new Promise<Response>((resolve) => (releaseList = () => resolve(answer))) : answer;
    });
    renderAdminPage(<ExportsPage />);
    expect(await screen.findByText("No exports yet")).toBeInTheDocument();
    const startButton = screen.getByRole("button", { name: "Start export" });
    await user.click(startButton);
    await waitFor(() => expect(releaseList).toBeDefined());
    expect(startButton).toBeDisabled();
    releaseList!();
    expect(await screen.findByText("Export queued")).toBeInTheDocument();
    expect(screen.getByText("Export in progress")).toBeInTheDocument();
    expect(startButton).toBeDisabled();
  });

  it.each([
    ["a running export", failure(409, "export_unavailable", { message: "Busy.", reason: "active_export_exists" }), "An export is already running."],
    ["another refusal", failure(500, "internal_error", { message: "Something broke." }), "Something broke."],
  ])("flashes %s when the start is refused", async (_what, answer, text) => {
    const user = userEvent.setup();
    serve((method) => (method === "POST" ? answer.clone() : Response.json({ exports: [] })));
    renderAdminPage(<ExportsPage />);
    await user.click(await screen.findByRole("button", { name: "Start export" }));
    const toast = (await screen.findByText("Couldn't start export")).closest("[data-slot=flash-toast]") as HTMLElement;
    expect(within(toast).getByText(text)).toBeInTheDocument();
  });

  it("shows only the error when the list can't be loaded", async () => {
    serve(() => failure(500, "internal_error", { message: "The list broke." }));
    renderAdminPage(<ExportsPage />);
    expect(await screen.findByText("Couldn't load exports")).toBeInTheDocument();
    expect(screen.getByText("The list broke.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Start export" })).toBeNull();
  });
});
