// The HTML of the sign-in pages. Small and self-contained: no scripts, no outside resources.
import type { SignInRequest } from "./sign-in.ts";

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c] as string);
}

const STYLE = `
  :root { color-scheme: light dark; --bg: #fbf6e9; --card: #fffdf7; --fg: #2b2620; --muted: #6f665a; --line: #e6dcc6; --accent: #b4542d; }
  @media (prefers-color-scheme: dark) { :root { --bg: #1c1a17; --card: #26231f; --fg: #f1ebe0; --muted: #a89f92; --line: #3a352e; --accent: #e07a4f; } }
  * { box-sizing: border-box; }
  body { margin: 0; min-height: 100vh; display: grid; place-items: center; background: var(--bg); color: var(--fg);
         font: 16px/1.5 system-ui, -apple-system, "Segoe UI", sans-serif; padding: 1rem; }
  main { width: 100%; max-width: 26rem; background: var(--card); border: 1px solid var(--line); border-radius: 1rem; padding: 2rem; }
  h1 { font-size: 1.5rem; margin: 0 0 .25rem; }
  p { color: var(--muted); margin: 0 0 1.5rem; }
  label { display: block; font-weight: 600; margin-bottom: .375rem; }
  input[type=email] { width: 100%; padding: .625rem .75rem; border-radius: .5rem; border: 1px solid var(--line); background: transparent; color: inherit; font: inherit; }
  button { font: inherit; cursor: pointer; border-radius: .5rem; }
  .primary { width: 100%; margin-top: 1rem; padding: .625rem; border: 0; background: var(--accent); color: #fff; font-weight: 600; }
  .accounts { margin-top: 1.5rem; border-top: 1px solid var(--line); padding-top: 1rem; }
  .accounts h2 { font-size: .8rem; text-transform: uppercase; letter-spacing: .05em; color: var(--muted); margin: 0 0 .5rem; }
  .account { display: block; width: 100%; text-align: left; padding: .5rem .75rem; margin-top: .375rem; border: 1px solid var(--line); background: transparent; color: inherit; }
  .account small { display: block; color: var(--muted); }
  .error { color: #c0392b; margin: 0 0 1rem; }
  ul { margin: 0; padding-left: 1.25rem; }
`;

function layout(title: string, body: string): string {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>${STYLE}</style>
</head>
<body>
<main>
${body}
</main>
</body>
</html>
`;
}

export interface Account {
  name: string;
  email: string;
}

/** The e-mail form. It posts the five sign-in keys back as hidden fields, with `email` (typed) or `account` (picked). */
export function signInPage(request: SignInRequest, accounts: Account[], options: { email?: string; error?: string } = {}): string {
  const hidden = (["client_id", "return_to", "state", "code_challenge", "code_challenge_method"] as const)
    .map((key) => `<input type="hidden" name="${key}" value="${escapeHtml(request[key])}">`)
    .join("\n");
  const target = request.client_id === "desktop" ? "the desktop app" : "the website";
  const accountButtons = accounts
    .map(
      (a) =>
        `<button class="account" type="submit" name="account" value="${escapeHtml(a.email)}" formnovalidate>${escapeHtml(a.name || a.email)}<small>${escapeHtml(a.email)}</small></button>`,
    )
    .join("\n");
  return layout(
    "Sign in · Trovena",
    `<h1>Sign in to Trovena</h1>
<p>Local service: you go back to ${target} once you are signed in.</p>
${options.error ? `<p class="error" role="alert">${escapeHtml(options.error)}</p>` : ""}
<form method="post" action="/start">
${hidden}
<label for="email">Email address</label>
<input id="email" name="email" type="email" autocomplete="email" required autofocus value="${escapeHtml(options.email ?? "")}">
<button class="primary" type="submit">Continue</button>
${accounts.length > 0 ? `<div class="accounts"><h2>Accounts of this service</h2>\n${accountButtons}</div>` : ""}
</form>`,
  );
}

export function problemPage(problems: string[]): string {
  return layout(
    "Sign-in problem · Trovena",
    `<h1>This sign-in link is not valid</h1>
<p>Start the sign-in again from the app.</p>
<ul>${problems.map((p) => `<li>${escapeHtml(p)}</li>`).join("")}</ul>`,
  );
}
