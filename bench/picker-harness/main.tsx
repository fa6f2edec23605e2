// The two pickers of the add-item wizard on a page of their own, for bench/pickers.mjs:
// `EntityPicker` over 2,000 options and the category grid over the service's categories.
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import "@/styles/index.css";
import type { EntityRef } from "@/api/records";
import { EntityPicker, type EntityOption } from "@/components/inputs/entity-picker";
import { CategoryStep } from "@/features/add-item/category-step";
import { CATEGORIES } from "../../local-service/src/store/categories.ts";

const params = new URLSearchParams(location.search);
const count = Number(params.get("options") ?? "2000");
const options: EntityOption[] = Array.from({ length: count }, (_, i) => ({
  id: i + 1,
  name: `Shelf ${String(i + 1).padStart(4, "0")} in the ${["north", "south", "east", "west"][i % 4]} room`,
}));

function Entity() {
  const [value, setValue] = useState<EntityRef>(null);
  return <EntityPicker label="Location" options={options} value={value} onChange={setValue} />;
}

function Categories() {
  return <CategoryStep categories={CATEGORIES.map((c) => ({ ...c }))} chosen={null} onChoose={() => {}} />;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <main className="mx-auto grid max-w-3xl gap-8 p-8">{params.get("picker") === "category" ? <Categories /> : <Entity />}</main>
  </StrictMode>,
);
