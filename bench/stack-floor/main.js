// The first screen's markup drawn by React alone, for bench/first-screen-floors.mjs: the page's
// script (ratios/first-screen-floors.mjs) holds the screen as a tree of [tag, attributes, children]
// and calls the renderer once its requests have answered. No component, router or query of the app:
// what React itself costs to draw that screen.
import { createElement } from "react";
import { createRoot } from "react-dom/client";

const style = (text) =>
  Object.fromEntries(
    text
      .split(";")
      .map((rule) => rule.split(":"))
      .filter(([name, ...value]) => name.trim() && value.length)
      .map(([name, ...value]) => [name.trim().startsWith("--") ? name.trim() : name.trim().replace(/-([a-z])/g, (_, c) => c.toUpperCase()), value.join(":").trim()]),
  );

const PROPERTY = { class: "className", for: "htmlFor", tabindex: "tabIndex", readonly: "readOnly", maxlength: "maxLength", autocomplete: "autoComplete" };

function element(node, key) {
  if (typeof node === "string") return node;
  const [tag, attributes, children] = node;
  const props = { key };
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "style") props.style = style(value);
    else if (name === "value") props.defaultValue = value;
    else if (name === "checked") props.defaultChecked = true;
    else props[PROPERTY[name] ?? name] = value;
  }
  return createElement(tag, props, ...children.map((child, index) => element(child, index)));
}

const root = createRoot(document.getElementById("root"));
window.__stackFloorRender = () => {
  window.__stackFloorRender = () => {};
  root.render(createElement("div", { "data-floor-answer": "", style: { display: "contents" } }, window.__stackFloorTree.map((node, index) => element(node, index))));
};
if (window.__stackFloorAnswered) window.__stackFloorRender();
