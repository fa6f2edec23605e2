import { defineConfig } from "vitest/config";

// Website tests: the built bundle served on loopback and driven in Debian's Chromium.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    globalSetup: ["e2e/global-setup.ts"],
    // Bounds for a busy machine: every wait ends as soon as its condition holds, so only a failing
    // test ever takes them (expect.poll's own default is 1 s). Playwright's actions and locator
    // waits keep the library's own 30 s.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    expect: { poll: { timeout: 20_000 } },
    fileParallelism: false,
  },
});
