// Items and a database shell stand-in for the item screens' tests.
import { Outlet, type RouteObject } from "react-router";
import type { Category, Database, Item } from "@/api/records";
import type { DatabaseOutletContext } from "@/features/database-shell/database-context";

export const testDatabase: Database = {
  id: 4,
  name: "Ada's home",
  role: "owner",
  item_number_prefix: "HOME-",
  first_item_number: 1,
  next_item_number: 9,
  item_number_padding: 4,
};

export const bookCategory: Category = {
  id: "book",
  name: "Book",
  fields: [
    { name: "author", label: "Author", type: "string", selectable: true },
    { name: "published_on", label: "Published", type: "date" },
    { name: "signed", label: "Signed", type: "boolean" },
  ],
  warranty_applicable: false,
  name_template: null,
  name_label: "Title",
};

export function testItem(overrides: Partial<Item> = {}): Item {
  return {
    id: 17,
    name: "The Left Hand of Darkness",
    sub_text: null,
    item_tag: "HOME-0017",
    notes: null,
    database: { id: testDatabase.id },
    category: bookCategory,
    properties: [],
    tags: [],
    status: null,
    condition: null,
    location: null,
    owner: null,
    assignee: null,
    images: [],
    primary_image_url: null,
    documents: [],
    identifiers: [],
    warranties: [],
    warranty_status: "no_warranty",
    effective_warranty_expires_on: null,
    acquisition: null,
    current_loan: null,
    created_at: 1_700_000_000,
    updated_at: 1_700_000_000,
    ...overrides,
  };
}

export const image = (id: number, primary = false) => ({
  id,
  primary,
  url: `https://files.test/${id}.png`,
  medium_url: `https://files.test/${id}-medium.png`,
  thumb_url: `https://files.test/${id}-thumb.png`,
  filename: `${id}.png`,
});

function ShellStandIn({ database }: { database: Database }) {
  const context: DatabaseOutletContext = { database, openAddItem: () => {} };
  return <Outlet context={context} />;
}

/** The routes of a database shell holding `page` at items/:itemId. */
export function shellRoutes(page: React.ReactNode, database: Database = testDatabase): RouteObject[] {
  return [
    {
      path: "/databases/:id",
      element: <ShellStandIn database={database} />,
      children: [
        { path: "items", element: <p data-testid="items-list">items</p> },
        { path: "items/:itemId", element: page },
      ],
    },
  ];
}
