/** The members of an upload's `file` other than its content. */
export interface UploadFileFields {
  filename: string;
  content_type: string;
}

/**
 * The JSON text of the body `{ file: { filename, content_type, data } }` in three parts, so the
 * large base64 part is never copied into a new string. Base64 needs no escaping inside JSON.
 */
export function uploadRequestParts({ filename, content_type }: UploadFileFields, data: string): [string, string, string] {
  const start = `{"file":{"filename":${JSON.stringify(filename)},"content_type":${JSON.stringify(content_type)},"data":"`;
  return [start, data, '"}}'];
}
