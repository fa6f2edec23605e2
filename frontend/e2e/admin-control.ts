// Test control of the local service as the administration tests use it.
export async function controlRequest(service: string, path: string, body: unknown = {}): Promise<any> {
  const response = await fetch(`${service}/__control/${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Trovena-Test-Control": "1" },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (response.status >= 300) throw new Error(`control ${path} failed: ${response.status} ${text}`);
  return text === "" ? undefined : JSON.parse(text);
}
