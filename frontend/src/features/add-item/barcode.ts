// Codes that scanners type: ISBNs of books and construction-set numbers.

export interface BarcodeDetection {
  categoryId: "book" | "lego_set";
  normalizedTerm: string;
  /** The property key the code belongs in. */
  fieldName: "isbn" | "set_number";
  detectorName: "isbn" | "lego_set_number";
}

function isIsbn10(code: string): boolean {
  if (!/^\d{9}[\dX]$/.test(code)) return false;
  let sum = 0;
  for (let p = 0; p < 10; p++) sum += (code[p] === "X" ? 10 : Number(code[p])) * (10 - p);
  return sum % 11 === 0;
}

/** Any thirteen digits with a correct EAN-13 check digit, whatever the prefix. */
function isIsbn13(code: string): boolean {
  if (!/^\d{13}$/.test(code)) return false;
  let sum = 0;
  for (let p = 0; p < 13; p++) sum += Number(code[p]) * (p % 2 === 0 ? 1 : 3);
  return sum % 10 === 0;
}

export function detectBarcode(text: string): BarcodeDetection | null {
  const book = text.trim().replace(/[\s-]/g, "").toUpperCase();
  if (isIsbn10(book) || isIsbn13(book)) return { categoryId: "book", normalizedTerm: book, fieldName: "isbn", detectorName: "isbn" };
  const set = text.trim().replace(/\s/g, "");
  if (/^\d{3,7}(-\d+)?$/.test(set)) {
    return { categoryId: "lego_set", normalizedTerm: set.includes("-") ? set : `${set}-1`, fieldName: "set_number", detectorName: "lego_set_number" };
  }
  return null;
}

/** The categories the service can look up online. */
export function isLookupCategory(categoryId: string | null | undefined): boolean {
  return categoryId === "book" || categoryId === "lego_set";
}
