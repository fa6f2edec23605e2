import { afterEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderAt } from "@/test/render-app";
import type { Item } from "@/api/records";
import { PrintItemLabelDialog } from "./print-item-label-dialog";

const PROFILES = [
  { id: "p62", name: "62 x 29 mm", label_width_mm: 62, label_height_mm: 29 },
  { id: "p50", name: "50 mm continuous", label_width_mm: 50, label_height_mm: 18 },
];
const ITEM = { id: 11, name: "Desk lamp", item_tag: "HOME-001" } as Item;

function hostAnswer(path: string, body: unknown, status = 200) {
  return {
    status,
    status_text: status === 200 ? "OK" : "Error",
    url: `http://localhost:3800/api/v1${path}`,
    response_url: "",
    response_type: "basic",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  };
}

function host(print: () => unknown = () => null) {
  return installFakeShell({
    desktop_api_request: (args) => {
      const { path } = args!.request as { path: string };
      if (path === "/label_profiles") return hostAnswer(path, { label_profiles: PROFILES });
      if (path === "/items/11/render_label") {
        return hostAnswer(path, { label: { payload_base64: "JVBERi0xLjQ=", payload_format: "application/pdf", filename: "HOME-001.pdf" } });
      }
      return hostAnswer(path, { error: { code: "not_found" } }, 404);
    },
    get_desktop_printing_config: () => ({
      backend_origin: "http://localhost:3800",
      printing: {
        printers: [
          { external_id: "blank", name: "Blank queue", system_name: " ", supported_label_profile_ids: ["p50"] },
          { external_id: "desk", name: "Desk printer", system_name: "Brother_QL-800", supported_label_profile_ids: ["p50", "p62"] },
        ],
      },
    }),
    print_desktop_label_pdf: print,
  });
}

afterEach(removeFakeShell);

describe("item label print dialog in the host", () => {
  it("offers usable printers, sizes in the service's order, prints one copy and names the printer", async () => {
    const user = userEvent.setup();
    let finish: (value: null) => void = () => {};
    const shell = host(() => new Promise((resolve) => (finish = resolve)));
    const onClose = vi.fn();
    renderAt("/", "/", <PrintItemLabelDialog item={ITEM} open onClose={onClose} />);
    const printerSelect = await screen.findByLabelText("Printer");
    expect([...(printerSelect as HTMLSelectElement).options].map((o) => o.text)).toEqual(["Desk printer"]);
    const sizes = screen.getByLabelText("Label size") as HTMLSelectElement;
    expect([...sizes.options].map((o) => o.value)).toEqual(["p62", "p50"]);
    await waitFor(() => expect(printerSelect).toHaveFocus());

    const print = screen.getByRole("button", { name: "Print" });
    await user.click(print);
    await waitFor(() => expect(print).toBeDisabled());
    await user.keyboard("{Enter}");
    finish(null);
    expect(await screen.findByText("Item label printed")).toBeInTheDocument();
    expect(screen.getByText("HOME-001 was sent to Desk printer.")).toBeInTheDocument();
    const prints = shell.calls.filter((c) => c.command === "print_desktop_label_pdf");
    expect(prints).toEqual([
      {
        command: "print_desktop_label_pdf",
        args: { request: { printer_external_id: "desk", label_profile_id: "p62", payload_base64: "JVBERi0xLjQ=", copies: 1 } },
      },
    ]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps the dialog open and flashes the host's message when printing fails", async () => {
    const user = userEvent.setup();
    host(() => {
      throw "CUPS job TrovenaLabels-3 is still pending after 20s: held";
    });
    const onClose = vi.fn();
    renderAt("/", "/", <PrintItemLabelDialog item={ITEM} open onClose={onClose} />);
    await user.click(await screen.findByRole("button", { name: "Print" }));
    expect(await screen.findByText("Couldn't print item label")).toBeInTheDocument();
    expect(screen.getByText("CUPS job TrovenaLabels-3 is still pending after 20s: held")).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByLabelText("Printer")).toHaveValue("desk");
  });
});
