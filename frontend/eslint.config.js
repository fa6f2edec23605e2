// ESLint runs the React hooks rules only; types are tsc's job. Babel's parser reads the TypeScript:
// typescript-eslint's parser runs on the compiler's JavaScript API of TypeScript 6 and before, and
// the TypeScript here is 7.
import babelParser from "@babel/eslint-parser";
import reactHooks from "eslint-plugin-react-hooks";

const parsing = (plugins) => ({
  parser: babelParser,
  parserOptions: { requireConfigFile: false, babelOptions: { babelrc: false, configFile: false, parserOpts: { plugins } } },
});

export default [
  {
    files: ["src/**/*.ts"],
    languageOptions: parsing(["typescript"]),
  },
  {
    files: ["src/**/*.tsx"],
    languageOptions: parsing(["typescript", "jsx"]),
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
    // A disable comment that no longer silences anything is itself a finding.
    linterOptions: { reportUnusedDisableDirectives: "error" },
  },
];
