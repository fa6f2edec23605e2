import { ownValue } from "@/lib/own-value";
import { fileExtension } from "./validation";

const PASTE_IMAGE_EXTENSIONS = ["jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "svg"];

const EXTENSION_FOR_TYPE: Record<string, string> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/heic": "heic",
  "image/heif": "heif",
  "image/svg+xml": "svg",
};

const isImageType = (type: string) => type.toLowerCase().startsWith("image/");

function isImageFile(file: File): boolean {
  if (file.type !== "") return isImageType(file.type);
  return PASTE_IMAGE_EXTENSIONS.includes(fileExtension(file.name));
}

/** Screenshots come without a name: give them "pasted-image-{n}.{ext}" and a type. */
function normalise(file: File, position: number, fallbackType = ""): File {
  const type = file.type || fallbackType || "image/png";
  const trimmed = file.name.trim();
  const name = trimmed !== "" ? trimmed : `pasted-image-${position + 1}.${ownValue(EXTENSION_FOR_TYPE, file.type || fallbackType) ?? "png"}`;
  if (name === file.name && type === file.type) return file;
  return new File([file], name, { type, lastModified: file.lastModified });
}

/** The image files of a paste. */
export function extractClipboardImages(data: DataTransfer | null | undefined): File[] {
  if (!data) return [];
  const fromFiles = Array.from(data.files ?? []).filter(isImageFile);
  if (fromFiles.length > 0) return fromFiles.map((file, index) => normalise(file, index));

  const retained: { file: File; type: string }[] = [];
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== "file" || (item.type !== "" && !isImageType(item.type))) continue;
    const file = item.getAsFile();
    if (file && (isImageFile(file) || isImageType(item.type))) retained.push({ file, type: item.type });
  }
  return retained.map(({ file, type }, index) => normalise(file, index, type));
}
