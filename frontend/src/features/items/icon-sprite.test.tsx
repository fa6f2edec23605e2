import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { CircleDot, Fingerprint, MapPin, PackageCheck, ShieldAlert, User, UserRound, Building2 } from "lucide-react";
import { categoryIcon } from "@/components/inputs/category-icon";
import { IconSprite, iconSvg, spriteIcon } from "./icon-sprite";

describe("list icons", () => {
  it("draws an icon's shapes as lucide does, without React's keys", () => {
    expect(iconSvg(CircleDot)).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" stroke-width="2" ' +
        'stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="1"/><circle cx="12" cy="12" r="10"/></svg>',
    );
  });

  // An icon whose shapes cannot be read would be an empty box: every icon the lists draw has some.
  it.each([
    ...[CircleDot, Fingerprint, MapPin, PackageCheck, ShieldAlert, User, UserRound, Building2].map((icon) => [icon.displayName, icon] as const),
    ...["book", "vinyl_record", "watch", "nowhere"].map((id) => [id, categoryIcon({ id })] as const),
  ])("%s has shapes", (_name, icon) => {
    expect(iconSvg(icon)).toMatch(/<(path|circle|rect|line|polyline|polygon|ellipse) /);
  });

  it("refers each box to the outline written into the sheet beside the list", () => {
    const { container } = render(
      <div>
        <IconSprite icons={[MapPin, User]} />
        {spriteIcon(MapPin, "size-4")}
        {spriteIcon(User)}
      </div>,
    );
    const [mapPin, user] = [...container.querySelectorAll("[data-slot=list-icon]")].map((box) => box.className);
    const sheet = container.querySelector("style")?.textContent ?? "";
    const rule = (box: string) => sheet.split("\n").find((line) => box.split(" ").some((name) => line.startsWith(`.${name}{`)));
    expect(mapPin).toContain("size-4");
    expect(user).toContain("size-3");
    expect(decodeURIComponent(rule(mapPin!) ?? "")).toContain(iconSvg(MapPin));
    expect(decodeURIComponent(rule(user!) ?? "")).toContain(iconSvg(User));
    expect(container.querySelector("svg")).toBeNull();
  });
});
