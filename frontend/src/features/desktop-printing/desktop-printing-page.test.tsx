import { afterEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { recordFetch } from "@/test/fetch-recorder";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderAt } from "@/test/render-app";
import { DesktopPrintingPage } from "./desktop-printing-page";
import type { DesktopPrintingConfig } from "./desktop-printing";

const PROFILES = [
  { id: "brother_ql_62mm_29mm", name: "62 x 29 mm", label_width_mm: 62, label_height_mm: 29 },
  { id: "brother_ql_50mm_continuous_18mm", name: "50 mm continuous", label_width_mm: 50, label_height_mm: 18 },
];

// The host's answer to an API request: the label profiles, else not found.
function apiRequest(args: Record<string, unknown> | undefined) {
  const path = (args?.request as { path: string }).path;
  const found = path === "/label_profiles";
  return {
    status: found ? 200 : 404,
    status_text: found ? "OK" : "Not Found",
    url: `http://localhost:3800/api/v1${path}`,
    response_url: "",
    response_type: "basic",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(found ? { label_profiles: PROFILES } : { error: { code: "not_found" } }),
  };
}

function hostWith(printing: DesktopPrintingConfig, queues = ["TrovenaLabels", "Brother_QL-800"]) {
  let stored = printing;
  return installFakeShell({
    desktop_api_request: apiRequest,
    get_desktop_printing_config: () => ({ backend_origin: "http://localhost:3800", printing: stored }),
    list_system_printers: () => queues.map((system_name) => ({ system_name })),
    save_desktop_printing_config: (args) => {
      stored = args!.printing as DesktopPrintingConfig;
      return { backend_origin: "http://localhost:3800", printing: stored };
    },
  });
}

afterEach(removeFakeShell);

describe("local printers page", () => {
  it("on the website goes to the database list and asks the host nothing", async () => {
    const { requests } = recordFetch();
    const { here } = renderAt("/desktop/printing", "/desktop/printing", <DesktopPrintingPage />);
    await waitFor(() => expect(here()).not.toBe("/desktop/printing"));
    expect(screen.getByTestId("elsewhere")).toBeInTheDocument();
    expect(requests.filter((r) => r.url.includes("/label_profiles"))).toEqual([]);
  });

  it("adds a queue, keeps typed option lines while typing and saves the draft as the host stores it", async () => {
    const user = userEvent.setup();
    const shell = hostWith({ printers: [] });
    renderAt("/desktop/printing", "/desktop/printing", <DesktopPrintingPage />);
    expect(await screen.findByText("No local printers configured.")).toBeInTheDocument();
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toBeDisabled();

    const picker = screen.getByRole("combobox", { name: "Local queue" });
    await waitFor(() => expect(picker).toBeEnabled());
    await user.selectOptions(picker, "Brother_QL-800");
    await user.click(screen.getByRole("button", { name: "Add queue" }));
    expect(within(picker).queryByRole("option", { name: "Brother_QL-800" })).toBeNull();
    expect(screen.getByLabelText("Name")).toHaveValue("Brother QL-800");
    expect(screen.getByRole("checkbox", { name: /50 mm continuous/ })).toBeChecked();

    await user.click(screen.getByText("Advanced CUPS options"));
    const options = screen.getByLabelText("50 mm continuous", { selector: "textarea" });
    await user.type(options, "media=Custom.50x18mm {Enter}fit-to-page ");
    // The raw text stays while the field has the focus.
    expect(options).toHaveValue("media=Custom.50x18mm \nfit-to-page ");
    await user.tab();
    expect(options).toHaveValue("media=Custom.50x18mm\nfit-to-page");

    await user.click(save);
    await screen.findByText("Saved local printers");
    const saved = shell.calls.find((c) => c.command === "save_desktop_printing_config")!;
    expect(saved.args).toEqual({
      printing: {
        printers: [
          {
            external_id: "brother-ql-800",
            name: "Brother QL-800",
            system_name: "Brother_QL-800",
            supported_label_profile_ids: ["brother_ql_50mm_continuous_18mm"],
            print_options: [],
            print_options_by_label_profile: { brother_ql_50mm_continuous_18mm: ["media=Custom.50x18mm", "fit-to-page"] },
            capabilities: {},
          },
        ],
      },
    });
    expect(save).toBeDisabled();
  });

  it("shows two printers with one external id from a hand-edited file, each editable", async () => {
    const user = userEvent.setup();
    const twin = { external_id: "same", name: "First", system_name: "TrovenaLabels" };
    hostWith({ printers: [twin, { ...twin, name: "Second" }] });
    renderAt("/desktop/printing", "/desktop/printing", <DesktopPrintingPage />);
    const names = await screen.findAllByLabelText("Name");
    expect(names.map((n) => (n as HTMLInputElement).value)).toEqual(["First", "Second"]);
    await user.click(screen.getAllByRole("button", { name: /^Remove/ })[0]!);
    expect(screen.getAllByLabelText("Name").map((n) => (n as HTMLInputElement).value)).toEqual(["Second"]);
  });

  it("after a failed reload has no settings, so edits cannot be saved", async () => {
    const user = userEvent.setup();
    const shell = hostWith({ printers: [{ external_id: "labels", name: "Labels", system_name: "TrovenaLabels" }] });
    const { queryClient } = renderAt("/desktop/printing", "/desktop/printing", <DesktopPrintingPage />);
    expect(await screen.findByLabelText("Name")).toHaveValue("Labels");
    shell.commands.get_desktop_printing_config = () => {
      throw "config.json: expected value at line 1 column 1";
    };
    await queryClient.invalidateQueries({ queryKey: ["desktop-printing-config"] });
    expect(await screen.findByText("Couldn't load local printers")).toBeInTheDocument();
    expect(await screen.findByText("No local printers configured.")).toBeInTheDocument();
    const picker = screen.getByRole("combobox", { name: "Local queue" });
    await user.selectOptions(picker, "Brother_QL-800");
    await user.click(screen.getByRole("button", { name: "Add queue" }));
    expect(screen.getByLabelText("Name")).toHaveValue("Brother QL-800");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
  });

  it("shows the host's refusals", async () => {
    installFakeShell({
      desktop_api_request: apiRequest,
      get_desktop_printing_config: () => {
        throw "parse config: expected value at line 1 column 1";
      },
      list_system_printers: () => {
        throw "lpstat failed: scheduler is not running";
      },
    });
    renderAt("/desktop/printing", "/desktop/printing", <DesktopPrintingPage />);
    expect(await screen.findByText("Couldn't load local printers")).toBeInTheDocument();
    expect(screen.getByText("parse config: expected value at line 1 column 1")).toBeInTheDocument();
    expect(await screen.findByText("lpstat failed: scheduler is not running")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
  });
});
