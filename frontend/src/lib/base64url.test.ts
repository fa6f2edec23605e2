import { base64UrlDecode, base64UrlEncode } from "./base64url";

const bytes = (...values: number[]) => new Uint8Array(values);

describe("base64url", () => {
  it.each([
    ["nothing", bytes(), ""],
    ["one byte, no padding", bytes(0xfb), "-w"],
    ["two bytes, no padding", bytes(0xfb, 0xff), "-_8"],
    ["three bytes", bytes(0xfb, 0xff, 0xbf), "-_-_"],
    ["text", new TextEncoder().encode("Trovena"), "VHJvdmVuYQ"],
  ])("%s", (_name, input, text) => {
    expect(base64UrlEncode(input)).toBe(text);
    expect(base64UrlDecode(text)).toStrictEqual(input);
  });

  it("encodes an ArrayBuffer and a view into a larger buffer by their own bytes only", () => {
    const buffer = bytes(1, 0xfb, 0xff, 2).buffer;
    expect(base64UrlEncode(buffer)).toBe("Afv_Ag");
    expect(base64UrlEncode(new Uint8Array(buffer, 1, 2))).toBe("-_8");
    expect(base64UrlEncode(new DataView(buffer, 1, 2))).toBe("-_8");
  });

  it("reads padded text as well", () => {
    expect(base64UrlDecode("-w==")).toStrictEqual(bytes(0xfb));
  });
});
