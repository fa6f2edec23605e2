import { afterEach, describe, expect, it, vi } from "vitest";
import { waitFor } from "@testing-library/react";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { dataTransferHasFiles, guardFileDrops } from "./file-drops";
import { routeExternalLinks } from "./external-links";
import { disableTextAssistance } from "./text-assistance";
import { setThemeMode, type ThemeMode } from "@/lib/theme";
import { syncWindowAppearance } from "./window-appearance";

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  vi.unstubAllGlobals();
  removeFakeShell();
  document.documentElement.className = "";
  document.body.innerHTML = "";
  localStorage.clear();
});

function desktop() {
  return installFakeShell({
    "shell:window_set_background_color": () => null,
    "shell:window_set_theme": () => null,
    "shell:open_url": () => null,
  });
}

describe("on the website", () => {
  it("the page hooks leave the document alone", () => {
    stops.push(syncWindowAppearance(), disableTextAssistance(), routeExternalLinks(), guardFileDrops());
    expect(document.documentElement.hasAttribute("data-desktop-runtime")).toBe(false);
    expect(document.documentElement.hasAttribute("spellcheck")).toBe(false);
    const link = Object.assign(document.createElement("a"), { href: "https://example.test/", target: "_blank" });
    document.body.append(link);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(false);
  });
});

describe("syncWindowAppearance", () => {
  it("marks the document and follows the theme class with the window's colour, and the chosen theme", async () => {
    setThemeMode("light");
    const shell = desktop();
    const stop = syncWindowAppearance();
    expect(document.documentElement.getAttribute("data-desktop-runtime")).toBe("true");
    await waitFor(() =>
      expect(shell.calls).toStrictEqual([
        { command: "shell:window_set_background_color", args: { color: "#fbf6e9" } },
        { command: "shell:window_set_theme", args: { theme: "light" } },
      ]),
    );
    setThemeMode("dark");
    await waitFor(() =>
      expect(shell.calls.slice(2, 4)).toStrictEqual([
        { command: "shell:window_set_background_color", args: { color: "#15171f" } },
        { command: "shell:window_set_theme", args: { theme: "dark" } },
      ]),
    );
    const sent = shell.calls.length;
    stop();
    expect(document.documentElement.hasAttribute("data-desktop-runtime")).toBe(false);
    setThemeMode("light");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.calls).toHaveLength(sent);
  });

  it("leaves the window's theme to the desktop in system mode, also when only the mode changes", async () => {
    setThemeMode("dark");
    const shell = desktop();
    stops.push(syncWindowAppearance());
    await waitFor(() => expect(shell.calls.at(-1)).toStrictEqual({ command: "shell:window_set_theme", args: { theme: "dark" } }));
    // The page stays dark (the desktop still reads as dark at this moment): the class does not change.
    document.documentElement.classList.add("dark");
    setThemeMode("system");
    document.documentElement.classList.add("dark");
    await waitFor(() => expect(shell.calls.at(-1)).toStrictEqual({ command: "shell:window_set_theme", args: { theme: null } }));
    expect(shell.calls.filter((call) => call.command === "shell:window_set_theme").map((call) => call.args)).not.toContainEqual({ theme: "light" });
  });

  it.each<[ThemeMode, boolean]>([
    ["system", true],
    ["light", false],
  ])("in %s mode, a theme change the host reports reads the desktop's scheme again: dark %s", async (mode, dark) => {
    // WebKitGTK's query answers the new value but fires no change event of its own here.
    let desktopDark = false;
    vi.stubGlobal("matchMedia", (query: string) => ({ media: query, matches: desktopDark, addEventListener() {}, removeEventListener() {} }));
    setThemeMode(mode);
    const shell = desktop();
    stops.push(syncWindowAppearance());
    await waitFor(() => expect(shell.listenerCount("shell:theme-changed")).toBe(1));
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    desktopDark = true;
    shell.emit("shell:theme-changed", null);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
  });

  it("stopped before the host took its listener, leaves none behind", async () => {
    const shell = desktop();
    const release = shell.holdListens();
    syncWindowAppearance()();
    release();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.listenerCount("shell:theme-changed")).toBe(0);
  });

  it("ignores a window that refuses the colour, and still sets its theme", async () => {
    const shell = installFakeShell({
      "shell:window_set_background_color": () => Promise.reject("not granted"),
      "shell:window_set_theme": () => null,
    });
    stops.push(syncWindowAppearance());
    await waitFor(() => expect(shell.called()).toStrictEqual(["shell:window_set_background_color", "shell:window_set_theme"]));
  });
});

describe("disableTextAssistance", () => {
  it("switches spell checking and correction off in each field that gets the focus", () => {
    desktop();
    stops.push(disableTextAssistance());
    expect(document.documentElement.getAttribute("spellcheck")).toBe("false");
    document.body.innerHTML = '<input id="a"><textarea id="b" spellcheck="false"></textarea><div id="c" contenteditable="true"></div><button id="d"></button>';
    for (const id of ["a", "b", "c", "d"]) document.getElementById(id)!.dispatchEvent(new FocusEvent("focusin", { bubbles: true }));
    for (const id of ["a", "b", "c"]) {
      const element = document.getElementById(id)!;
      expect([element.getAttribute("spellcheck"), element.getAttribute("autocorrect"), element.getAttribute("autocapitalize")]).toStrictEqual(["false", "off", "off"]);
    }
    expect(document.getElementById("d")!.hasAttribute("autocorrect")).toBe(false);
  });
});

describe("routeExternalLinks", () => {
  it.each<[string, string, Record<string, string>, MouseEventInit, boolean]>([
    ["an https link to a new window", "https://example.test/help", { target: "_blank" }, {}, true],
    ["an http link marked external, letter case aside", "HTTP://example.test/", { "data-external": "" }, {}, true],
    ["a relative link to a new window", "/databases", { target: "_blank" }, {}, false],
    ["an https link in the same window", "https://example.test/", {}, {}, false],
    ["a mailto link to a new window", "mailto:help@example.test", { target: "_blank" }, {}, false],
    ["a middle click", "https://example.test/", { target: "_blank" }, { button: 1 }, false],
    ["a click with Ctrl held", "https://example.test/", { target: "_blank" }, { ctrlKey: true }, false],
    ["a click with Meta held", "https://example.test/", { target: "_blank" }, { metaKey: true }, false],
  ])("%s", async (_name, href, attributes, init, opened) => {
    const shell = desktop();
    stops.push(routeExternalLinks());
    const link = document.createElement("a");
    link.setAttribute("href", href);
    for (const [name, value] of Object.entries(attributes)) link.setAttribute(name, value);
    link.innerHTML = "<span>label</span>";
    document.body.append(link);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
    link.querySelector("span")!.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(opened);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await waitFor(() => expect(shell.calls).toStrictEqual(opened ? [{ command: "shell:open_url", args: { url: href } }] : []));
  });

  it("writes an opener failure to the console and shows nothing else", async () => {
    installFakeShell({ "shell:open_url": () => Promise.reject("the URL opener is not available") });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    stops.push(routeExternalLinks());
    document.body.innerHTML = '<a href="https://example.test/" target="_blank">x</a>';
    document.querySelector("a")!.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    await waitFor(() => expect(logged).toHaveBeenCalledWith(expect.any(String), "the URL opener is not available"));
  });
});

function dragData({ files = 0, kinds = [] as string[], types = [] as string[] } = {}): DataTransfer {
  return {
    files: { length: files } as FileList,
    items: kinds.map((kind) => ({ kind })) as unknown as DataTransferItemList,
    types,
  } as unknown as DataTransfer;
}

describe("file drops", () => {
  it.each<[string, DataTransfer | null, boolean, boolean]>([
    ["no drag data", null, true, false],
    ["a file in the list", dragData({ files: 1 }), false, true],
    ["an item of kind file", dragData({ kinds: ["string", "file"] }), false, true],
    ["the type Files", dragData({ types: ["text/uri-list", "Files"] }), false, true],
    ["text only", dragData({ kinds: ["string"], types: ["text/plain"] }), true, false],
    ["hidden types, unknown allowed", dragData(), true, true],
    ["hidden types, unknown not allowed", dragData(), false, false],
  ])("dataTransferHasFiles with %s", (_name, data, allowUnknownTypes, expected) => {
    expect(dataTransferHasFiles(data, { allowUnknownTypes })).toBe(expected);
  });

  it("keeps the web view from opening a dropped file while drop zones still get the drop", () => {
    desktop();
    stops.push(guardFileDrops());
    const zone = document.createElement("div");
    document.body.append(zone);
    const received = vi.fn();
    zone.addEventListener("drop", received);
    for (const [type, data, prevented] of [
      ["dragover", dragData({ types: ["Files"] }), true],
      ["drop", dragData({ files: 1 }), true],
      ["drop", dragData({ types: ["text/plain"] }), false],
    ] as const) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, "dataTransfer", { value: data });
      zone.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(prevented);
    }
    expect(received).toHaveBeenCalledTimes(2);
  });
});
