import { useEffect } from "react";

const APP_TITLE = "Trovena";

/** Sets the document title while the calling page is shown. */
export function usePageTitle(title: string): void {
  useEffect(() => {
    const previous = document.title;
    document.title = title === "" ? APP_TITLE : `${title} · ${APP_TITLE}`;
    return () => {
      document.title = previous;
    };
  }, [title]);
}
