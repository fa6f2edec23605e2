import type { ReactNode, RefObject } from "react";
import type { TypeOption } from "@/lib/reference-types";
import { Notice } from "@/components/ui/alert";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Select } from "@/components/ui/select";
import { MAX_LOOKUP_NAME } from "../lookups/create-lookup-drawer";

export interface TypedFieldsProps {
  formId: string;
  idPrefix: string;
  name: string;
  onName: (name: string) => void;
  type: string;
  onType: (type: string) => void;
  namePlaceholder: string;
  typeOptions: readonly TypeOption<string>[];
  nameRef: RefObject<HTMLInputElement | null>;
  error: string | null;
  onSubmit: () => void;
  children?: ReactNode;
}

/** Name and type of an owner, assignee or source, with the error under them. */
export function TypedFields({
  formId,
  idPrefix,
  name,
  onName,
  type,
  onType,
  namePlaceholder,
  typeOptions,
  nameRef,
  error,
  onSubmit,
  children,
}: TypedFieldsProps) {
  return (
    <form
      id={formId}
      className="flex flex-col gap-4"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${idPrefix}-name`}>Name</Label>
        <Input
          ref={nameRef}
          id={`${idPrefix}-name`}
          value={name}
          onChange={(event) => onName(event.target.value)}
          placeholder={namePlaceholder}
          required
          maxLength={MAX_LOOKUP_NAME}
        />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor={`${idPrefix}-type`}>Type</Label>
        <Select id={`${idPrefix}-type`} value={type} onChange={(event) => onType(event.target.value)}>
          <option value="">Not specified</option>
          {typeOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </Select>
      </div>
      {children}
      {error !== null ? <Notice tone="error">{error}</Notice> : null}
    </form>
  );
}
