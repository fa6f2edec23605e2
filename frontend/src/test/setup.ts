import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";
import { vi } from "vitest";

// Waits end as soon as what they wait for happens; the bound only keeps a loaded machine (lazy page
// modules are transformed on first import) from failing them.
configure({ asyncUtilTimeout: 20_000 });
vi.setConfig({ testTimeout: 40_000 });
