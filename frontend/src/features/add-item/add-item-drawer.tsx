import { useCallback, useRef, useState, type KeyboardEvent } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft } from "lucide-react";
import { useNavigate } from "react-router";
import { lookupsApi } from "@/api/catalogue";
import type { Category, Database } from "@/api/records";
import { Notice } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ConfirmDialog, Drawer } from "@/components/ui/drawer";
import { useFlash } from "@/components/ui/flash";
import { PageLoader } from "@/components/ui/page-loader";
import { categoriesQuery } from "@/features/item-details/editors/reference-queries";
import { errorMessage, hasFailedUploads, hasPendingUploads, imageCreatePayload, useImageUploads } from "@/features/uploads";
import { AcquisitionStep } from "./acquisition-step";
import { isLookupCategory } from "./barcode";
import { CategoryStep } from "./category-step";
import { createItemWithRelations, newProgress } from "./create-item";
import { DetailsStep } from "./details-step";
import { createProblem, initialForm, type AddItemForm } from "./form";
import { IdentityStep } from "./identity-step";
import { mergeMatch, mergeMiss, type LookupResult } from "./lookup-merge";
import { WizardStepper } from "./wizard-stepper";
import { useGuardedMutation } from "@/lib/use-guarded-mutation";
import { itemKeys, statsKeys, tagKeys } from "@/lib/query-keys";

export interface AddItemDrawerProps {
  database: Database;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** What a create success makes stale: every item list and the database's figures and tags. */
export const createInvalidations = (db: number) => [itemKeys.all, tagKeys.list(db), statsKeys.show(db)] as const;

export function AddItemDrawer({ database, open, onOpenChange }: AddItemDrawerProps) {
  const db = database.id;
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { flash } = useFlash();
  const [step, setStep] = useState(1);
  const [form, setForm] = useState<AddItemForm>(initialForm);
  const formRef = useRef(form);
  formRef.current = form;
  const [error, setError] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [initialTerm, setInitialTerm] = useState<string | null>(null);
  const [defaultsApplied, setDefaultsApplied] = useState(false);
  const [lookupTerm, setLookupTerm] = useState<string | null>(null);
  const [lookupResult, setLookupResult] = useState<LookupResult | null>(null);
  const lookupRunning = useRef(false);
  // Counts the resets: a lookup answer that arrives after one belongs to a wizard that is gone.
  const opening = useRef(0);
  // An item created by an earlier Create whose follow-up requests failed; a retry continues it.
  const progress = useRef(newProgress());
  const uploads = useImageUploads({ databaseId: db });
  const uploadsRef = useRef(uploads);
  uploadsRef.current = uploads;
  const categories = useQuery({ ...categoriesQuery(), enabled: open && step === 1 });

  const update = useCallback((change: (form: AddItemForm) => AddItemForm) => {
    setForm(change);
    setError(null);
  }, []);

  const reset = () => {
    opening.current += 1;
    lookupRunning.current = false;
    setLookupTerm(null);
    setStep(1);
    setForm(initialForm());
    uploads.reset();
    setError(null);
    setInitialTerm(null);
    setDefaultsApplied(false);
    setConfirmOpen(false);
    setLookupResult(null);
    progress.current = newProgress();
    onOpenChange(false);
  };

  const lookup = useCallback(
    async (rawTerm: string) => {
      const term = rawTerm.trim();
      const category = formRef.current.category;
      if (term === "" || lookupRunning.current || !category || !isLookupCategory(category.id)) return;
      lookupRunning.current = true;
      const current = opening.current;
      const superseded = () => opening.current !== current;
      setLookupTerm(term);
      setLookupResult(null);
      try {
        const { match } = await lookupsApi.create(db, { term, category: category.id });
        if (superseded()) return;
        if (match) {
          setForm((f) => mergeMatch(f, match, term, Date.now()));
          if (match.image) uploadsRef.current.addExternalImage(match.image.url, match.image.signed_id);
          setLookupResult({ kind: "match", provider: match.provider });
        } else {
          const moved = mergeMiss(formRef.current, category, term).movedToField;
          setForm((f) => mergeMiss(f, category, term).form);
          setLookupResult({ kind: "miss", movedToField: moved });
        }
      } catch (failure) {
        if (superseded()) return;
        setLookupResult({ kind: "error", message: errorMessage(failure, "Couldn't look up that term.") });
      } finally {
        if (!superseded()) {
          lookupRunning.current = false;
          setLookupTerm(null);
        }
      }
    },
    [db],
  );
  const consumeInitialTerm = useCallback(() => setInitialTerm(null), []);

  const create = useGuardedMutation({
    mutationFn: () => createItemWithRelations(db, formRef.current, imageCreatePayload(uploads.state), progress.current),
    onSuccess: async (item) => {
      for (const key of createInvalidations(db)) void queryClient.invalidateQueries({ queryKey: key });
      flash({ title: "Created item", description: item.name });
      reset();
      await navigate(`/databases/${db}/items/${item.id}`);
    },
    onError: (failure) => setError(errorMessage(failure, "Couldn't create item.")),
  });
  const creating = create.isPending;
  const uploading = hasPendingUploads(uploads.state);
  const uploadFailed = hasFailedUploads(uploads.state);

  const submit = () => {
    if (creating) return;
    const problem = createProblem(formRef.current, { uploading, failed: uploadFailed });
    if (problem) return setError(problem);
    setError(null);
    create.mutate();
  };

  const next = () => {
    if (step === 2 && formRef.current.name.trim() === "") return setError("Enter a name before continuing.");
    setStep((s) => Math.min(4, s + 1));
    setError(null);
  };
  const back = () => {
    setStep((s) => Math.max(1, s - 1));
    setError(null);
  };

  const requestClose = () => {
    if (creating) return;
    if (step === 1) reset();
    else setConfirmOpen(true);
  };

  const choose = (category: Category, term: string | null) => {
    setForm((f) => ({ ...f, category, name: term ?? "", propertyValues: {} }));
    setInitialTerm(term);
    setLookupResult(null);
    setError(null);
    setStep(2);
  };

  const onBodyKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (step < 2 || event.defaultPrevented || event.key !== "Enter") return;
    if (event.shiftKey || event.metaKey || event.ctrlKey || event.altKey || event.nativeEvent.isComposing) return;
    const target = event.target as HTMLElement;
    if (target.closest("button, textarea, select")) return;
    event.preventDefault();
    if (step === 4) submit();
    else next();
  };

  const name = form.name.trim();
  const title = name ? `Add item: ${name}` : form.category ? `Add item: ${form.category.name}` : "Add item";
  const category = form.category;

  const footer = (
    <div className="flex w-full items-center gap-2">
      {step > 1 ? (
        <Button variant="outline" onClick={back} disabled={creating}>
          <ArrowLeft aria-hidden="true" data-icon="inline-start" />
          Back
        </Button>
      ) : null}
      <div className="ml-auto flex gap-2">
        <Button variant="ghost" onClick={requestClose} disabled={creating}>
          Cancel
        </Button>
        {step === 2 || step === 3 ? <Button onClick={next}>Continue</Button> : null}
        {step === 4 ? (
          <Button onClick={submit} loading={creating} disabled={uploading || uploadFailed}>
            Create item
          </Button>
        ) : null}
      </div>
    </div>
  );

  return (
    <>
      <Drawer open={open} onOpenChange={(next) => (next ? onOpenChange(true) : requestClose())} title={<span className="break-words">{title}</span>} width="4xl" footer={footer}>
        <div className="grid gap-4" onKeyDown={onBodyKeyDown}>
          <WizardStepper step={step} />
          {error ? <Notice tone="error">{error}</Notice> : null}
          {step === 1 ? (
            categories.isPending ? (
              <PageLoader label="Loading categories..." />
            ) : categories.isError ? (
              <Notice tone="error" title="Couldn't load categories">
                {errorMessage(categories.error, "Try again.")}
              </Notice>
            ) : (
              <CategoryStep categories={categories.data} chosen={category} onChoose={choose} autoFocus={open} />
            )
          ) : null}
          {step === 2 && category ? (
            <DetailsStep
              databaseId={db}
              category={category}
              form={form}
              update={update}
              lookupTerm={lookupTerm}
              lookupResult={lookupResult}
              onNameTyped={() => setLookupResult(null)}
              lookup={lookup}
              initialTerm={initialTerm}
              consumeInitialTerm={consumeInitialTerm}
            />
          ) : null}
          {step === 3 && category ? <AcquisitionStep databaseId={db} category={category} form={form} update={update} /> : null}
          {step === 4 ? (
            <IdentityStep
              databaseId={db}
              form={form}
              update={update}
              uploads={uploads}
              defaultsApplied={defaultsApplied}
              markDefaultsApplied={() => setDefaultsApplied(true)}
            />
          ) : null}
        </div>
      </Drawer>
      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        title="Discard this item?"
        description="The item has not been created yet. Closing now will lose the details you've entered."
        cancelLabel="Keep editing"
        confirmLabel="Discard item"
        tone="destructive"
        onConfirm={reset}
      />
    </>
  );
}
