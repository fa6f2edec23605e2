import { expect, it } from "vitest";
import { render } from "@testing-library/react";
import { usePageTitle } from "./page-title";

function Page({ title }: { title: string }) {
  usePageTitle(title);
  return null;
}

it("sets the page's title while it is shown and restores the previous one", () => {
  document.title = "Before";
  const view = render(<Page title="Items" />);
  expect(document.title).toBe("Items · Trovena");
  view.rerender(<Page title="" />);
  expect(document.title).toBe("Trovena");
  view.unmount();
  expect(document.title).toBe("Before");
});
