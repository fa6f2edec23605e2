// How visible a focus indicator is: the pixels of an area that change by at least 3:1 between a
// picture taken with the focus and one taken without it.
import type { Page } from "playwright-core";

/** Pixels that differ by at least 3:1 between the two pictures of the same area. */
export async function strongChanges(page: Page, focused: Buffer, unfocused: Buffer): Promise<number> {
  return page.evaluate(
    async ([a, b]) => {
      const decode = async (base64: string) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext("2d")!;
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      };
      const [one, two] = [await decode(a!), await decode(b!)];
      const channel = (v: number) => {
        const c = v / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      const luminance = (d: Uint8ClampedArray, i: number) => 0.2126 * channel(d[i]!) + 0.7152 * channel(d[i + 1]!) + 0.0722 * channel(d[i + 2]!);
      let count = 0;
      for (let i = 0; i < one.length; i += 4) {
        const [x, y] = [luminance(one, i), luminance(two, i)];
        if ((Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05) >= 3) count += 1;
      }
      return count;
    },
    [focused.toString("base64"), unfocused.toString("base64")],
  );
}

const MARGIN = 6;

/** Until no transition or finite animation runs: a drawer still sliding in moves what is measured. */
export async function untilStill(page: Page): Promise<void> {
  await page.waitForFunction(() =>
    document.getAnimations().every((animation) => animation.playState !== "running" || animation.effect?.getTiming().iterations === Infinity),
  );
}

/**
 * The focus indicator of whatever has the focus, looked for around `area` (the focused element
 * itself, or the control that shows its focus): the pixels that change by 3:1 or more when the
 * focus leaves, and the number a one-pixel line around the area needs.
 */
export async function focusShownAround(page: Page, area: { x: number; y: number; width: number; height: number }) {
  const viewport = page.viewportSize()!;
  const clip = {
    x: Math.max(0, area.x - MARGIN),
    y: Math.max(0, area.y - MARGIN),
    width: Math.min(viewport.width, area.x + area.width + MARGIN) - Math.max(0, area.x - MARGIN),
    height: Math.min(viewport.height, area.y + area.height + MARGIN) - Math.max(0, area.y - MARGIN),
  };
  const focused = await page.evaluateHandle(() => document.activeElement as HTMLElement);
  const on = await page.screenshot({ clip, animations: "disabled" });
  await focused.evaluate((element) => element.blur());
  const off = await page.screenshot({ clip, animations: "disabled" });
  await focused.evaluate((element) => element.focus());
  return { changed: await strongChanges(page, on, off), needed: Math.round(2 * (area.width + area.height)) };
}
