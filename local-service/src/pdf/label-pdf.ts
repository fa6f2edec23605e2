// A one-page label PDF written by hand: the item tag in bold with the item name under it, fitted to
// the label. It uses two of the standard PDF fonts (Helvetica, Helvetica-Bold), which every reader
// has, so nothing is embedded. Text is WinAnsi-encoded; characters outside it print as "?".

const POINTS_PER_MM = 72 / 25.4;

// Advance widths (1/1000 em) of the printable ASCII characters 32-126, from the fonts' metrics.
const HELVETICA = [
  278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556, 556,
  556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
  667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556,
  556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,
];
const HELVETICA_BOLD = [
  278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556, 556, 556, 556,
  556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
  667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611,
  611, 278, 278, 556, 278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,
];
const OTHER_WIDTH = 556;

// The characters of WinAnsiEncoding outside Latin-1, with their codes.
const WIN_ANSI_EXTRA: Record<string, number> = {
  "€": 0x80, "‚": 0x82, "ƒ": 0x83, "„": 0x84, "…": 0x85, "†": 0x86, "‡": 0x87, "ˆ": 0x88, "‰": 0x89, "Š": 0x8a, "‹": 0x8b,
  "Œ": 0x8c, "Ž": 0x8e, "‘": 0x91, "’": 0x92, "“": 0x93, "”": 0x94, "•": 0x95, "–": 0x96, "—": 0x97, "˜": 0x98, "™": 0x99,
  "š": 0x9a, "›": 0x9b, "œ": 0x9c, "ž": 0x9e, "Ÿ": 0x9f,
};
const ELLIPSIS = 0x85;

/** Text as WinAnsi bytes; a character without a code there loses its accents, or becomes "?". */
export function winAnsi(text: string): number[] {
  const bytes: number[] = [];
  for (const char of text.normalize("NFC")) {
    const code = char.codePointAt(0) as number;
    if (code === 0x09 || code === 0x0a || code === 0x0d) bytes.push(0x20);
    else if ((code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff)) bytes.push(code);
    else if (WIN_ANSI_EXTRA[char] !== undefined) bytes.push(WIN_ANSI_EXTRA[char]);
    else {
      const base = char.normalize("NFD").replace(/[\u0300-\u036f]/g, "");
      const baseCode = base.length === 1 ? (base.codePointAt(0) as number) : -1;
      bytes.push(baseCode >= 0x20 && baseCode <= 0x7e ? baseCode : 0x3f);
    }
  }
  return bytes;
}

function textWidth(bytes: number[], widths: number[], size: number): number {
  let total = 0;
  for (const b of bytes) total += b >= 32 && b <= 126 ? (widths[b - 32] as number) : OTHER_WIDTH;
  return (total * size) / 1000;
}

function pdfString(bytes: number[]): string {
  let out = "(";
  for (const b of bytes) {
    if (b === 0x28 || b === 0x29 || b === 0x5c) out += "\\" + String.fromCharCode(b);
    else if (b < 0x20 || b > 0x7e) out += "\\" + b.toString(8).padStart(3, "0");
    else out += String.fromCharCode(b);
  }
  return out + ")";
}

/** A text string for the document information: ASCII as is, anything else as UTF-16BE. */
function pdfTextString(text: string): string {
  if (/^[\x20-\x7e]*$/.test(text)) return pdfString([...text].map((c) => c.charCodeAt(0)));
  const units = Buffer.from("\ufeff" + text, "utf16le").swap16();
  return `<${units.toString("hex")}>`;
}

function splitWords(bytes: number[]): number[][] {
  const words: number[][] = [];
  let current: number[] = [];
  for (const b of bytes) {
    if (b === 0x20) {
      if (current.length) words.push(current);
      current = [];
    } else current.push(b);
  }
  if (current.length) words.push(current);
  return words;
}

/** Breaks the words into at most `maxLines` lines of at most `width`; null when they do not fit. */
function wrap(words: number[][], size: number, width: number, maxLines: number): number[][] | null {
  const lines: number[][] = [];
  let line: number[] = [];
  for (const word of words) {
    const candidate = line.length ? [...line, 0x20, ...word] : word;
    if (textWidth(candidate, HELVETICA, size) <= width) {
      line = candidate;
      continue;
    }
    if (!line.length || textWidth(word, HELVETICA, size) > width) return null;
    lines.push(line);
    line = word;
  }
  if (line.length) lines.push(line);
  return lines.length <= maxLines ? lines : null;
}

/** The words cut to the lines that fit, the last one ending in an ellipsis. */
function truncate(words: number[][], size: number, width: number, maxLines: number): number[][] {
  const flat = words.flatMap((w, i) => (i ? [0x20, ...w] : w));
  const lines: number[][] = [];
  let rest = flat;
  while (rest.length && lines.length < maxLines) {
    let take = rest.length;
    const last = lines.length === maxLines - 1;
    const fits = (n: number) => textWidth(last && n < rest.length ? [...rest.slice(0, n), ELLIPSIS] : rest.slice(0, n), HELVETICA, size) <= width;
    while (take > 1 && !fits(take)) take--;
    if (!last) {
      const space = rest.slice(0, take + 1).lastIndexOf(0x20);
      if (take < rest.length && space > 0) take = space;
    }
    const line = rest.slice(0, take);
    lines.push(last && take < rest.length ? [...line, ELLIPSIS] : line);
    rest = rest.slice(take);
    while (rest[0] === 0x20) rest = rest.slice(1);
  }
  return lines;
}

interface Layout {
  tagSize: number;
  nameSize: number;
  nameLines: number[][];
}

function layout(tag: number[], name: number[], width: number, height: number): Layout {
  const tagSize = Math.max(3, Math.min(height * 0.42, (width / textWidth(tag, HELVETICA_BOLD, 1000)) * 1000));
  const words = splitWords(name);
  const nameHeight = height - tagSize * 1.2;
  const minSize = 4;
  let size = Math.min(tagSize * 0.72, nameHeight / 1.2);
  for (; size >= minSize; size *= 0.92) {
    const maxLines = Math.max(1, Math.min(3, Math.floor(nameHeight / (size * 1.2))));
    const lines = wrap(words, size, width, maxLines);
    if (lines) return { tagSize, nameSize: size, nameLines: lines };
  }
  size = Math.max(minSize, Math.min(size / 0.92, nameHeight / 1.2));
  const maxLines = Math.max(1, Math.min(3, Math.floor(nameHeight / (size * 1.2))));
  return { tagSize, nameSize: size, nameLines: words.length ? truncate(words, size, width, maxLines) : [] };
}

const fmt = (n: number) => (Math.round(n * 100) / 100).toString();

function contentStream(tag: number[], name: number[], pageWidth: number, pageHeight: number): string {
  // A label taller than wide is printed along its length: draw rotated by 90 degrees.
  const rotate = pageHeight > pageWidth;
  const width = rotate ? pageHeight : pageWidth;
  const height = rotate ? pageWidth : pageHeight;
  const margin = Math.max(1.5 * POINTS_PER_MM, Math.min(width, height) * 0.08);
  const inner = { width: width - 2 * margin, height: height - 2 * margin };
  const { tagSize, nameSize, nameLines } = layout(tag, name, inner.width, inner.height);
  const block = tagSize + nameLines.length * nameSize * 1.2;
  let baseline = margin + inner.height / 2 + block / 2 - tagSize * 0.8;
  const ops: string[] = [];
  if (rotate) ops.push(`0 1 -1 0 ${fmt(pageWidth)} 0 cm`);
  ops.push("BT", `/F1 ${fmt(tagSize)} Tf`, `1 0 0 1 ${fmt(margin)} ${fmt(baseline)} Tm`, `${pdfString(tag)} Tj`, "ET");
  baseline -= tagSize * 0.35;
  for (const line of nameLines) {
    baseline -= nameSize * 1.2;
    ops.push("BT", `/F2 ${fmt(nameSize)} Tf`, `1 0 0 1 ${fmt(margin)} ${fmt(baseline + nameSize * 0.25)} Tm`, `${pdfString(line)} Tj`, "ET");
  }
  return ops.join("\n") + "\n";
}

export interface LabelContent {
  widthMm: number;
  heightMm: number;
  tag: string;
  name: string;
}

export function labelPdf(label: LabelContent): Buffer {
  const pageWidth = label.widthMm * POINTS_PER_MM;
  const pageHeight = label.heightMm * POINTS_PER_MM;
  const content = Buffer.from(contentStream(winAnsi(label.tag), winAnsi(label.name), pageWidth, pageHeight), "latin1");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${fmt(pageWidth)} ${fmt(pageHeight)}] ` +
      "/Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    null, // the content stream
    `<< /Title ${pdfTextString(`${label.tag} ${label.name}`.trim())} /Producer (Trovena local service) >>`,
  ];
  const parts: Buffer[] = [Buffer.from("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let length = parts[0]!.length;
  const offsets: number[] = [];
  const push = (chunk: Buffer) => {
    parts.push(chunk);
    length += chunk.length;
  };
  objects.forEach((object, index) => {
    offsets.push(length);
    const number = index + 1;
    if (object === null) {
      push(Buffer.from(`${number} 0 obj\n<< /Length ${content.length} >>\nstream\n`, "latin1"));
      push(content);
      push(Buffer.from("endstream\nendobj\n", "latin1"));
    } else {
      push(Buffer.from(`${number} 0 obj\n${object}\nendobj\n`, "latin1"));
    }
  });
  const xrefOffset = length;
  const entries = offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("");
  push(
    Buffer.from(
      `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${entries}` +
        `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R /Info 7 0 R >>\nstartxref\n${xrefOffset}\n%%EOF\n`,
      "latin1",
    ),
  );
  return Buffer.concat(parts);
}
