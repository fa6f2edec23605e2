// The label formats the service offers: one list for every database. The ids are those the desktop
// host carries built-in print options for; width is across the tape, height along it.
export interface LabelProfile {
  id: string;
  name: string;
  label_width_mm: number;
  label_height_mm: number;
}

export const LABEL_PROFILES: readonly LabelProfile[] = [
  { id: "brother_ql_50mm_continuous_18mm", name: "50 mm continuous, 18 mm labels", label_width_mm: 50, label_height_mm: 18 },
  { id: "brother_ql_29mm_continuous_29mm", name: "29 mm continuous, 29 mm labels", label_width_mm: 29, label_height_mm: 29 },
  { id: "brother_ql_29mm_continuous_15mm", name: "29 mm continuous, 15 mm labels", label_width_mm: 29, label_height_mm: 15 },
  { id: "brother_ql_17mm_54mm_die_cut", name: "17 x 54 mm die-cut labels", label_width_mm: 17, label_height_mm: 54 },
];
