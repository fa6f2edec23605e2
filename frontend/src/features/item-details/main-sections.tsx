import { FileText } from "lucide-react";
import type { Item } from "@/api/records";
import { DetailList, DetailSection, type DetailRow } from "./detail-section";
import { dateText, formatFileSize, humanizeKey } from "./format";
import type { ItemEditorKey } from "./item-editor-key";

/** The item's non-empty properties, labelled and formatted by their category field. */
export function propertyRows(item: Pick<Item, "properties" | "category">): DetailRow[] {
  const fields = item.category?.fields ?? [];
  return item.properties.flatMap((property) => {
    if (property.value === null || property.value === "") return [];
    const field = fields.find((f) => f.name === property.key);
    const label = field?.label || humanizeKey(property.key);
    let value = property.value;
    if (field?.type === "date") value = dateText(property.value);
    else if (field?.type === "boolean") value = property.value === "true" ? "Yes" : "No";
    return [{ label, value }];
  });
}

export function MainSections({ item, onEdit }: { item: Item; onEdit: (key: ItemEditorKey) => void }) {
  const rows = propertyRows(item);
  return (
    <>
      <DetailSection title="Details" empty="No additional details have been recorded." onEdit={() => onEdit("details")}>
        {rows.length > 0 ? <DetailList rows={rows} /> : null}
      </DetailSection>
      <DetailSection title="Identifiers" empty="No identifiers have been added." onEdit={() => onEdit("identifiers")}>
        {item.identifiers.length > 0 ? (
          <DetailList
            rows={item.identifiers.map((identifier) => ({
              label: identifier.identifier_type?.name ?? "",
              value: identifier.identifier,
              mono: true,
            }))}
          />
        ) : null}
      </DetailSection>
      <DetailSection title="Documents" empty="No documents have been added." onEdit={() => onEdit("documents")}>
        {item.documents.length > 0 ? (
          <ul className="flex flex-col gap-2">
            {item.documents.map((document) => (
              <li key={document.id}>
                <a
                  href={document.url}
                  target="_blank"
                  rel="noopener noreferrer"
                  className="flex items-center gap-3 rounded-md border px-3 py-2 hover:bg-muted/50"
                >
                  <FileText aria-hidden="true" className="size-5 shrink-0 text-muted-foreground" />
                  <span className="min-w-0">
                    <span className="block truncate font-medium">{document.filename}</span>
                    <span className="block truncate text-xs text-muted-foreground">
                      {document.content_type} · {formatFileSize(document.byte_size)}
                    </span>
                  </span>
                </a>
              </li>
            ))}
          </ul>
        ) : null}
      </DetailSection>
      {item.notes ? (
        <DetailSection title="Notes" onEdit={() => onEdit("details")}>
          <p className="break-words whitespace-pre-wrap">{item.notes}</p>
        </DetailSection>
      ) : null}
    </>
  );
}
