// What the two image upload benchmarks share: the 20 MiB PNG and the watcher placed in the page.
// Not a benchmark itself.
import { png, pngChunk } from "../test-support/png.mjs";

/** A PNG of exactly `size` bytes: noise pixels (so nothing compresses) padded by a private chunk. */
export function pngOfSize(size) {
  const grey = [0x7f, 0x7f, 0x7f];
  const padding = size - png(64, 64, grey).length - 12;
  const filler = Buffer.alloc(padding);
  for (let i = 0; i < padding; i++) filler[i] = (i * 2654435761) >>> 24;
  const out = png(64, 64, grey, [pngChunk("prVt", filler)]);
  if (out.length !== size) throw new Error(`PNG of ${out.length} bytes`);
  return out;
}

/**
 * Runs inside the page, with the item images editor open: from the file input's next change until
 * the tile of `fileName` no longer reads "Uploading...", the time taken and the longest gap between
 * animation frames (the page should keep drawing while the file is read and sent). Sets
 * `window.__upload` to a promise of { ms, gap, text }.
 */
export function watchUpload(fileName) {
  window.__longtasks = [];
  if (PerformanceObserver.supportedEntryTypes.includes("longtask")) {
    window.__longtaskObserver ??= new PerformanceObserver((list) => window.__longtasks.push(...list.getEntries().map((e) => Math.round(e.duration))));
    window.__longtaskObserver.observe({ type: "longtask" });
  }
  const input = document.getElementById("item-images-upload");
  window.__upload = new Promise((done) => {
    let started = 0;
    let last = 0;
    let longest = 0;
    const frame = (now) => {
      if (started === 0) return;
      if (last) longest = Math.max(longest, now - last);
      last = now;
      const tile = document.querySelector(`[data-slot=image-tile][aria-label="${fileName}"]`);
      if (tile && !tile.textContent.includes("Uploading...")) done({ ms: performance.now() - started, gap: longest, text: tile.textContent });
      else requestAnimationFrame(frame);
    };
    input.addEventListener(
      "change",
      () => {
        started = performance.now();
        requestAnimationFrame(frame);
      },
      { capture: true, once: true },
    );
  });
}

/** Runs inside the page: the longest gap between animation frames over `ms` with nothing going on. */
export function idleFrameGap(ms) {
  return new Promise((done) => {
    const end = performance.now() + ms;
    let last = 0;
    let longest = 0;
    const frame = (now) => {
      if (last) longest = Math.max(longest, now - last);
      last = now;
      if (now < end) requestAnimationFrame(frame);
      else done(longest);
    };
    requestAnimationFrame(frame);
  });
}
