export type ItemEditorKey =
  | "details"
  | "acquisition"
  | "warranties"
  | "loan"
  | "tracking"
  | "identifiers"
  | "images"
  | "documents";
