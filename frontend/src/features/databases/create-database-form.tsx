import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { createDatabaseErrorText, DATABASE_NAME_MAX, useCreateDatabase } from "./use-create-database";

/** The onboarding's form: the first database, then straight into it. */
export function CreateDatabaseForm() {
  const navigate = useNavigate();
  const [name, setName] = useState("");
  const create = useCreateDatabase((database) => void navigate(`/databases/${database.id}`, { replace: true }));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (create.isPending || name.trim() === "") return;
    create.reset();
    create.mutate(name);
  };
  return (
    <form className="flex flex-col gap-4" onSubmit={submit}>
      <div className="flex flex-col gap-2">
        <Label htmlFor="database-name">Database name</Label>
        <Input
          id="database-name"
          value={name}
          placeholder="Family"
          required
          autoFocus
          maxLength={DATABASE_NAME_MAX}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      {create.isError ? <Notice tone="error">{createDatabaseErrorText(create.error)}</Notice> : null}
      <Button type="submit" size="lg" disabled={create.isPending || name.trim() === ""}>
        {create.isPending ? "Creating…" : "Create database"}
      </Button>
    </form>
  );
}
