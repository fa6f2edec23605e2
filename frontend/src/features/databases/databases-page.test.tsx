import { beforeEach, describe, expect, it } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useParams } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { resetOriginStoreForTests } from "@/api/origin";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { renderRoutes } from "@/test/render-app";
import { DatabasesPage } from "./databases-page";
import { databasesQuery } from "./queries";

const database = (id: number, name: string, role = "owner") => ({
  id, name, role, item_number_prefix: "", first_item_number: 1, next_item_number: 1, item_number_padding: 4,
});

/** What a screen of one database reads: the database out of the cached list. */
function DatabaseProbe({ seen }: { seen: string[] }) {
  const id = Number(useParams().id);
  const list = useQuery(databasesQuery());
  const found = list.data?.find((entry) => entry.id === id);
  const text = found ? `inside ${found.name}` : list.isPending ? "loading" : "Database not found";
  seen.push(text);
  return <p>{text}</p>;
}

function openPage(
  start: unknown[] | "fail",
  create: (name: string) => Response = (name) => Response.json({ database: database(12, name) }, { status: 201 }),
  { holdListAfterCreate = false, inside = <p>inside a database</p> } = {},
) {
  let list = start;
  let created = false;
  const service = recordFetch((request: RecordedRequest) => {
    const path = new URL(request.url).pathname;
    if (path.endsWith("/user")) return Response.json({ user: { id: 1, name: "Cleo", email: "cleo@example.test" } });
    if (path.endsWith("/databases") && request.method === "POST") {
      const answer = create(JSON.parse(request.body!).properties.name);
      if (answer.ok && list !== "fail") list = [...list, database(12, JSON.parse(request.body!).properties.name)];
      created = answer.ok;
      return answer;
    }
    if (path.endsWith("/databases") && created && holdListAfterCreate) return new Promise<Response>(() => {}) as unknown as Response;
    if (path.endsWith("/databases")) {
      return list === "fail" ? Response.json({ error: { code: "down", description: "The service is down." } }, { status: 503 }) : Response.json({ databases: list });
    }
    return new Response(null, { status: 204 });
  });
  const app = renderRoutes(
    [
      { path: "/", element: <p>start</p> },
      { path: "/databases", element: <DatabasesPage /> },
      { path: "/databases/:id", element: inside },
    ],
    "/",
  );
  void app.router.navigate("/databases");
  return { ...app, service };
}

beforeEach(resetOriginStoreForTests);

describe("database list texts", () => {
  it.each([
    [[database(1, "Family")], "Open it to dive in, or create another."],
    [[database(1, "Family"), database(2, "Office", "editor")], "Open one to dive in, or create another."],
  ])("the picker of %j", async (databases, subtitle) => {
    openPage(databases);
    expect(await screen.findByRole("heading", { name: "Pick a database." })).toBeInTheDocument();
    expect(screen.getByText(subtitle)).toBeInTheDocument();
    expect(document.title).toBe("Databases · Trovena");
  });

  it("links each row to its database with its role as the service sends it", async () => {
    openPage([database(1, "Family"), database(2, "office", "editor")]);
    const row = await screen.findByRole("link", { name: /office/ });
    expect(row).toHaveAttribute("href", "/databases/2");
    expect(within(row).getByText("O")).toBeInTheDocument();
    expect(within(row).getByText("editor")).toHaveAttribute("data-variant", "soft-accent");
    expect(within(screen.getByRole("link", { name: /Family/ })).getByText("owner")).toHaveAttribute("data-variant", "soft-primary");
  });

  it("says why the list failed and offers no form", async () => {
    openPage("fail");
    expect(await screen.findByText("Couldn't load your databases")).toBeInTheDocument();
    expect(screen.getByText("The service is down.")).toBeInTheDocument();
    expect(screen.queryByRole("textbox")).not.toBeInTheDocument();
  });
});

describe("creating a database", () => {
  it("onboards a user without databases into the first one, without the list left behind in the history", async () => {
    const app = openPage([]);
    expect(await screen.findByRole("heading", { name: "Set up your first database." })).toBeInTheDocument();
    const button = screen.getByRole("button", { name: "Create database" });
    await userEvent.type(screen.getByRole("textbox", { name: "Database name" }), "   ");
    expect(button).toBeDisabled();
    await userEvent.type(screen.getByRole("textbox", { name: "Database name" }), " Family ");
    await userEvent.click(button);
    await waitFor(() => expect(app.here()).toBe("/databases/12"));
    const flash = screen.getByRole("status");
    expect(flash).toHaveTextContent("Created database");
    expect(flash).toHaveTextContent("Family");
    expect(app.service.requests.find((r) => r.method === "POST")?.body).toBe(JSON.stringify({ properties: { name: "Family" } }));
    expect(app.router.state.historyAction).toBe("REPLACE");
  });

  it("keeps the name and shows the service's details when the creation fails", async () => {
    openPage([], () =>
      Response.json({ error: { code: "validation_failed", detail: { message: "Invalid.", details: ["Name is taken.", "Name is rude."] } } }, { status: 422 }),
    );
    await userEvent.type(await screen.findByRole("textbox", { name: "Database name" }), "Family");
    await userEvent.click(screen.getByRole("button", { name: "Create database" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Name is taken., Name is rude.");
    expect(screen.getByRole("textbox", { name: "Database name" })).toHaveValue("Family");
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
  });

  it("shows the fallback sentence when the service cannot be reached", async () => {
    openPage([], () => {
      throw new TypeError("Failed to fetch");
    });
    await userEvent.type(await screen.findByRole("textbox", { name: "Database name" }), "Family");
    await userEvent.click(screen.getByRole("button", { name: "Create database" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Couldn't create database.");
  });

  it("creates another from the picker's dialog as a new history entry; a cancelled dialog reopens empty", async () => {
    const app = openPage([database(1, "Family")], (name) =>
      name === "bad" ? Response.json({ error: { code: "validation_failed", description: "Nope." } }, { status: 422 }) : Response.json({ database: database(12, name) }),
    );
    await userEvent.click(await screen.findByRole("button", { name: "New database" }));
    let dialog = await screen.findByRole("dialog", { name: "Create a database" });
    await userEvent.type(within(dialog).getByRole("textbox", { name: "Name" }), "bad");
    await userEvent.click(within(dialog).getByRole("button", { name: "Create" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Nope.");
    await userEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    const newDatabase = screen.getByRole("button", { name: "New database" });
    expect(newDatabase).toHaveFocus();
    expect(newDatabase).toHaveAttribute("aria-expanded", "false");

    await userEvent.click(screen.getByRole("button", { name: "New database" }));
    dialog = await screen.findByRole("dialog", { name: "Create a database" });
    expect(within(dialog).getByRole("textbox", { name: "Name" })).toHaveValue("");
    expect(within(dialog).queryByRole("alert")).not.toBeInTheDocument();
    await userEvent.type(within(dialog).getByRole("textbox", { name: "Name" }), "Office");
    await userEvent.click(within(dialog).getByRole("button", { name: "Create" }));
    await waitFor(() => expect(app.here()).toBe("/databases/12"));
    expect(app.router.state.historyAction).toBe("PUSH");
  });

  it.each([
    { form: "the onboarding form", start: [], open: async () => {}, field: "Database name", button: "Create database" },
    {
      form: "the picker's dialog",
      start: [database(1, "Family")],
      open: async () => userEvent.click(await screen.findByRole("button", { name: "New database" })),
      field: "Name",
      button: "Create",
    },
  ])("opens the new database from $form while the list is still being fetched again", async ({ start, open, field, button }) => {
    const seen: string[] = [];
    const app = openPage(start, undefined, { holdListAfterCreate: true, inside: <DatabaseProbe seen={seen} /> });
    await open();
    await userEvent.type(await screen.findByRole("textbox", { name: field }), "Garden");
    await userEvent.click(screen.getByRole("button", { name: button }));
    expect(await screen.findByText("inside Garden")).toBeInTheDocument();
    expect(app.here()).toBe("/databases/12");
    expect(seen).not.toContain("Database not found");
    expect(seen).not.toContain("loading");
  });

  it("signs out from the frame", async () => {
    const app = openPage([database(1, "Family")]);
    await userEvent.click(await screen.findByRole("button", { name: "Sign out" }));
    await waitFor(() => expect(app.service.requests.some((r) => r.method === "DELETE")).toBe(true));
  });
});
