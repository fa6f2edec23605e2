import "@testing-library/jest-dom/vitest";
import { webcrypto } from "node:crypto";
import { configure } from "@testing-library/react";
import { vi } from "vitest";

// Waits end as soon as what they wait for happens; the bound only keeps a loaded machine (lazy page
// modules are transformed on first import) from failing them.
configure({ asyncUtilTimeout: 20_000 });
vi.setConfig({ testTimeout: 40_000 });

// In a fresh context jsdom's crypto stands in for the browser's, and it has no SubtleCrypto (the
// sign-in's PKCE challenge digests with it); browsers have it, so the tests get Node's.
if (!globalThis.crypto.subtle) {
  Object.defineProperty(globalThis.crypto, "subtle", { value: webcrypto.subtle, configurable: true });
}
