// GET /databases/{db}/loans/active: the loans not yet returned, oldest first.
import type { Context } from "../http/context.ts";
import { api } from "../http/router.ts";
import { databaseFor } from "./access.ts";

interface Row {
  id: number;
  item_id: number;
  item_name: string;
  borrower_id: number;
  borrower_name: string;
  loaned_on: string;
  notes: string | null;
}

function listActive(ctx: Context) {
  const { database } = databaseFor(ctx, ctx.int("db"));
  const rows = ctx.service.store.loans
    .statement(
      `SELECT l.id, l.item_id, i.name AS item_name, l.borrower_id, b.name AS borrower_name, l.loaned_on, l.notes
       FROM loans l JOIN items i ON i.id = l.item_id JOIN reference_entries b ON b.id = l.borrower_id
       WHERE i.database_id = ? AND l.returned_on IS NULL ORDER BY l.loaned_on, l.id`,
    )
    .all(database.id) as Row[];
  return {
    loans: rows.map((row) => ({
      id: row.id,
      item: { id: row.item_id, name: row.item_name },
      borrower: { id: row.borrower_id, name: row.borrower_name },
      loaned_on: row.loaned_on,
      notes: row.notes,
    })),
  };
}

export default [api.get("/databases/{db}/loans/active", listActive)];
