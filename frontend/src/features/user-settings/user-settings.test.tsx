import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ApiError } from "@/api/errors";
import { resetOriginStoreForTests } from "@/api/origin";
import { createQueryClient } from "@/app/query-client";
import { recordFetch, type RecordedRequest } from "@/test/fetch-recorder";
import { installFakeShell, removeFakeShell } from "@/test/fake-shell";
import { renderAt } from "@/test/render-app";
import {
  createPasskeyCredential,
  PasskeyCancelledError,
  passkeyErrorText,
  PasskeyUnsupportedError,
} from "./passkey-credential";
import { UserSettingsDrawer } from "./user-settings-drawer";

const API = `${__DEFAULT_BACKEND_ORIGIN__}/api/v1`;
const ada = { id: 1, name: "Ada", email: "ada@example.test" };

function bytes(...values: number[]): ArrayBuffer {
  return new Uint8Array(values).buffer;
}

/** A browser's WebAuthn whose prompt makes a credential, or fails with `failure` while one is set. */
function fakeWebAuthn({ failure, transports = true }: { failure?: Error; transports?: boolean } = {}) {
  const prompt = { failure };
  const create = vi.fn(async (_options: CredentialCreationOptions) => {
    if (prompt.failure) throw prompt.failure;
    const response: Record<string, unknown> = { clientDataJSON: bytes(0xfb, 0xff), attestationObject: bytes(1, 2, 3, 4) };
    if (transports) response.getTransports = () => ["internal", "hybrid"];
    return {
      id: "Y3JlZA",
      rawId: bytes(0x63, 0x72, 0x65, 0x64),
      type: "public-key",
      authenticatorAttachment: "platform",
      response,
      getClientExtensionResults: () => ({ credProps: { rk: true } }),
    };
  });
  vi.stubGlobal("PublicKeyCredential", function PublicKeyCredential() {});
  Object.defineProperty(navigator, "credentials", { value: { create }, configurable: true });
  return Object.assign(create, { prompt });
}

function removeWebAuthn() {
  vi.unstubAllGlobals();
  delete (navigator as { credentials?: unknown }).credentials;
}

const OPTIONS = JSON.stringify({
  challenge: "-_8",
  rp: { name: "Trovena" },
  user: { id: "dXNlci0x", name: "ada@example.test", displayName: "Ada" },
  pubKeyCredParams: [{ type: "public-key", alg: -7 }],
  excludeCredentials: [{ type: "public-key", id: "AAE", transports: ["usb"] }],
  timeout: 60000,
});

beforeEach(resetOriginStoreForTests);
afterEach(() => {
  removeWebAuthn();
  removeFakeShell();
});

describe("createPasskeyCredential", () => {
  it("decodes the binary options and sends back base64url without padding", async () => {
    const create = fakeWebAuthn();
    const credential = JSON.parse(await createPasskeyCredential(OPTIONS));
    const publicKey = create.mock.calls[0]![0].publicKey!;
    expect(Array.from(publicKey.challenge as Uint8Array)).toStrictEqual([0xfb, 0xff]);
    expect(publicKey.user).toMatchObject({ name: "ada@example.test", displayName: "Ada" });
    expect(Array.from(publicKey.user.id as Uint8Array)).toStrictEqual(Array.from(new TextEncoder().encode("user-1")));
    expect(publicKey.excludeCredentials!.map((c) => [Array.from(c.id as Uint8Array), c.type, c.transports])).toStrictEqual([[[0, 1], "public-key", ["usb"]]]);
    expect(publicKey.timeout).toBe(60000);
    expect(credential).toStrictEqual({
      id: "Y3JlZA",
      rawId: "Y3JlZA",
      type: "public-key",
      authenticatorAttachment: "platform",
      clientExtensionResults: { credProps: { rk: true } },
      response: { clientDataJSON: "-_8", attestationObject: "AQIDBA", transports: ["internal", "hybrid"] },
    });
  });

  it("leaves out the transports when the browser cannot tell them", async () => {
    fakeWebAuthn({ transports: false });
    const credential = JSON.parse(await createPasskeyCredential(OPTIONS));
    expect(Object.keys(credential.response)).toStrictEqual(["clientDataJSON", "attestationObject"]);
  });

  it.each([
    ["NotAllowedError", PasskeyCancelledError],
    ["AbortError", PasskeyCancelledError],
    ["InvalidStateError", DOMException],
  ])("a prompt failing with %s", async (name, kind) => {
    fakeWebAuthn({ failure: new DOMException("prompt ended", name) });
    await expect(createPasskeyCredential(OPTIONS)).rejects.toBeInstanceOf(kind);
  });

  it("refuses where the browser has no WebAuthn", async () => {
    await expect(createPasskeyCredential(OPTIONS)).rejects.toBeInstanceOf(PasskeyUnsupportedError);
  });
});

describe("passkeyErrorText", () => {
  const facts = { status: 422, statusText: "", requestUrl: `${API}/passkeys/register/complete`, responseType: "cors" };
  it.each<[string, unknown, string]>([
    ["no WebAuthn", new PasskeyUnsupportedError(), "This browser doesn't support passkeys."],
    ["a dismissed prompt", new PasskeyCancelledError(), "Passkey prompt was cancelled before it completed."],
    ["service details", new ApiError({ code: "validation_failed", detail: { details: ["Name is too long.", "Expired."] } }, facts), "Name is too long., Expired."],
    ["a service message", new ApiError({ code: "validation_failed", description: "Invalid passkey." }, facts), "Invalid passkey."],
    ["another error", new DOMException("The operation is insecure.", "SecurityError"), "The operation is insecure."],
    ["anything else", { nope: true }, "Something went wrong."],
  ])("%s", (_name, failure, text) => {
    expect(passkeyErrorText(failure)).toBe(text);
  });
});

interface ServiceState {
  passkeys: { id: number; name: string; created_at: number; last_used_at?: number }[];
  identities: { id: number; provider: string; email?: string; created_at: number; last_signed_in_at?: number }[];
}

function openDrawer(state: ServiceState = { passkeys: [], identities: [] }, patchUser?: (body: unknown) => Response) {
  let user = ada;
  const service = recordFetch((request: RecordedRequest) => {
    const path = new URL(request.url).pathname.replace("/api/v1", "");
    if (path === "/user" && request.method === "PATCH") {
      const body = JSON.parse(request.body!);
      if (patchUser) return patchUser(body);
      user = { ...ada, name: body.properties.name };
      return Response.json({ user });
    }
    if (path === "/user") return Response.json({ user });
    if (path === "/passkeys") return Response.json({ passkeys: state.passkeys });
    if (path === "/identities") return Response.json({ identities: state.identities });
    if (path === "/passkeys/register/start") return Response.json({ challenge: { options: OPTIONS, challenge_token: "tok" } });
    if (path === "/passkeys/register/complete") return Response.json({ passkey: { id: 9, name: JSON.parse(request.body!).properties.name } }, { status: 201 });
    if (request.method === "DELETE") return new Response(null, { status: 204 });
    return new Response(null, { status: 404 });
  });
  const queryClient = createQueryClient();
  queryClient.setQueryData(["currentUser"], ada);
  const onOpenChange = vi.fn();
  const app = renderAt("/", "/", <UserSettingsDrawer open onOpenChange={onOpenChange} />, queryClient);
  return { ...app, service, onOpenChange };
}

describe("UserSettingsDrawer", () => {
  it("refuses a blank name without a request, and sends a name trimmed", async () => {
    const { service, onOpenChange, queryClient } = openDrawer();
    const field = await screen.findByRole("textbox", { name: "Name" });
    expect(field).toHaveValue("Ada");
    await userEvent.clear(field);
    await userEvent.type(field, "   {Enter}");
    expect(await screen.findByText("Name is required.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save changes" })).toBeDisabled();
    expect(service.requests.some((r) => r.method === "PATCH")).toBe(false);

    await userEvent.type(field, " Ada King ");
    await userEvent.click(screen.getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(service.requests.find((r) => r.method === "PATCH")?.body).toBe(JSON.stringify({ properties: { name: "Ada King" } }));
    expect(screen.getByRole("status")).toHaveTextContent("Saved user settings");
    expect(screen.getByRole("status")).toHaveTextContent("ada@example.test");
    expect(queryClient.getQueryData<{ name: string }>(["currentUser"])?.name).toBe("Ada King");
  });

  it("keeps the drawer open with the service's details when the save fails", async () => {
    const { onOpenChange } = openDrawer(undefined, () =>
      Response.json({ error: { code: "validation_failed", detail: { details: ["Name is too long (maximum is 60 characters)."] } } }, { status: 422 }),
    );
    await userEvent.click(await screen.findByRole("button", { name: "Save changes" }));
    expect(await screen.findByText("Name is too long (maximum is 60 characters).")).toBeInTheDocument();
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("on the website shows the passkeys and no backend server", async () => {
    fakeWebAuthn();
    openDrawer({ passkeys: [{ id: 3, name: "Laptop", created_at: 1_700_000_000 }], identities: [] });
    expect(await screen.findByText("Laptop")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Remove passkey Laptop" })).toBeInTheDocument();
    expect(screen.getByText(/^Added /)).toBeInTheDocument();
    expect(screen.queryByText("Backend server")).not.toBeInTheDocument();
  });

  it("without WebAuthn says so and never asks for the passkeys", async () => {
    const { service } = openDrawer();
    expect(await screen.findByText(/This browser doesn't support passkeys\./)).toBeInTheDocument();
    await screen.findByText("No linked accounts. Sign in with Google or Apple to link one.");
    expect(service.requests.some((r) => r.url.endsWith("/passkeys"))).toBe(false);
  });

  it("inside the desktop app shows the backend server and no passkeys", async () => {
    fakeWebAuthn();
    installFakeShell({
      get_backend_origin: () => "https://api.example.test",
      desktop_api_request: (args) => {
        const { path } = args?.request as { path: string };
        const body = path === "/identities" ? { identities: [] } : { user: ada };
        return { status: 200, status_text: "OK", url: "", response_url: "", response_type: "basic", headers: {}, body: JSON.stringify(body) };
      },
    });
    openDrawer();
    expect(await screen.findByRole("textbox", { name: "Backend URL" })).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "Passkeys" })).not.toBeInTheDocument();
  });

  it("adds a passkey through the prompt, and a dismissed prompt keeps the dialog open with the name", async () => {
    const create = fakeWebAuthn({ failure: new DOMException("dismissed", "NotAllowedError") });
    const { service } = openDrawer();
    await userEvent.click(await screen.findByRole("button", { name: "Add passkey" }));
    const dialog = await screen.findByRole("dialog", { name: "Add a passkey" });
    await userEvent.type(within(dialog).getByRole("textbox", { name: "Name" }), " Phone ");
    await userEvent.click(within(dialog).getByRole("button", { name: "Add passkey" }));
    expect(await within(dialog).findByText("Passkey prompt was cancelled before it completed.")).toBeInTheDocument();
    expect(within(dialog).getByRole("textbox", { name: "Name" })).toHaveValue(" Phone ");
    expect(service.requests.some((r) => r.url.endsWith("/register/complete"))).toBe(false);

    create.prompt.failure = undefined;
    await userEvent.click(within(dialog).getByRole("button", { name: "Add passkey" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Add a passkey" })).not.toBeInTheDocument());
    const complete = service.requests.find((r) => r.url.endsWith("/register/complete"))!;
    const sent = JSON.parse(complete.body!).properties;
    expect(sent.name).toBe("Phone");
    expect(sent.challenge_token).toBe("tok");
    expect(typeof sent.credential).toBe("string");
    expect(screen.getByRole("status")).toHaveTextContent("Passkey added");
  });

  it("ignores Escape and Cancel while a passkey is being registered", async () => {
    fakeWebAuthn();
    Object.defineProperty(navigator, "credentials", { value: { create: () => new Promise(() => {}) }, configurable: true });
    openDrawer();
    await userEvent.click(await screen.findByRole("button", { name: "Add passkey" }));
    const dialog = await screen.findByRole("dialog", { name: "Add a passkey" });
    await userEvent.type(within(dialog).getByRole("textbox", { name: "Name" }), "Phone{Enter}");
    expect(await within(dialog).findByRole("button", { name: "Waiting…" })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled();
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("dialog", { name: "Add a passkey" })).toBeInTheDocument();
  });

  it("lists linked accounts by provider and unlinks one after confirmation", async () => {
    const { service } = openDrawer({
      passkeys: [],
      identities: [
        { id: 4, provider: "google", email: "ada@example.test", created_at: 1_700_000_000 },
        { id: 5, provider: "github", created_at: 1_700_000_000, last_signed_in_at: 1_700_100_000 },
      ],
    });
    expect(await screen.findByText("Google")).toBeInTheDocument();
    expect(screen.getByText(/^ada@example\.test · Linked /)).toBeInTheDocument();
    expect(screen.getByText("github")).toBeInTheDocument();
    expect(screen.getByText(/^Last used /)).toBeInTheDocument();
    expect(document.querySelector("[data-provider-mark=other]")).toBeInTheDocument();

    await userEvent.click(screen.getAllByRole("button", { name: "Unlink" })[1]!);
    const confirmation = await screen.findByRole("alertdialog", { name: "Unlink this account?" });
    expect(confirmation).toHaveTextContent("You won't be able to sign in with github until you link it again.");
    await userEvent.click(within(confirmation).getByRole("button", { name: "Unlink" }));
    await waitFor(() => expect(service.requests.some((r) => r.method === "DELETE" && r.url.endsWith("/identities/5"))).toBe(true));
    expect(await screen.findByText("Account unlinked")).toBeInTheDocument();
  });
});
