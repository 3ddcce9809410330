// The JSON Schema that `projectfile schema` prints and `projectfile pack` agree on a table of
// good and bad descriptions: each is valid to the schema exactly when pack packs it.
//
//   node tests/schema/schema_test.mjs BINDIR
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import Ajv2020 from "ajv/dist/2020.js";

const bindir = resolve(process.argv[2]);
const projectfile = join(bindir, "projectfile");
const schemaText = execFileSync(projectfile, ["schema"], { encoding: "utf8" });
const schema = JSON.parse(schemaText);
const installed = join(bindir, "..", "share", "qz", "description.schema.json");
if (readFileSync(installed, "utf8") !== schemaText) {
  throw new Error(`${installed} is not what projectfile schema prints`);
}
const validate = new Ajv2020({ strict: true, allErrors: true }).compile(schema);

const item = (fields) => ({ hierarchy: [{ wbs: "1", ...fields }] });
const viewable = (fields) => ({ hierarchy: [{ wbs: "1", viewable_number: 1 }], viewable_items: [fields] });
const cases = [
  ["the smallest", { hierarchy: [] }, true],
  ["every field", {
    $schema: "description.schema.json", comment: "a museum",
    settings: { screen_width_px: 640, screen_height_px: 480, column_gap_tenths: 10, row_gap_tenths: 10,
      colour_1: 1, colour_2: 15, colour_3: 14, colour_4: 0, colour_5: 11, colour_6: 4, viewable_picture_pages: 0 },
    hierarchy: [{ wbs: "1", viewable_number: 1, item_name: "Café", icon_file: "SHIP", hot_key: "S",
      rect_x1: -32768, rect_y1: 32767, rect_x2: 0, rect_y2: 0, extra_text_1: "═╗", extra_text_2: "",
      comment: "x" }],
    viewable_items: [{ item_number: 1, pathname: "MAP.PCX", label: "Map", icon_file: "M", item_name: "Map",
      hot_key: "", extra_number_1: -2147483648, extra_number_2: 2147483647, extra_number_3: 0, flags: 255 }],
  }, true],
  ["an unknown top-level field", { hierachy: [] }, false],
  ["an unknown item field", item({ hotkey: "a" }), false],
  ["an unknown settings field", { settings: { colour_7: 1 } }, false],
  ["a name of 41 characters", item({ item_name: "x".repeat(41) }), true],
  ["a name of 42 characters", item({ item_name: "x".repeat(42) }), false],
  ["an icon name of 61 characters", item({ icon_file: "x".repeat(61) }), true],
  ["an icon name of 62 characters", item({ icon_file: "x".repeat(62) }), false],
  ["a label of 42 characters", viewable({ label: "x".repeat(42) }), false],
  ["a character outside the code page", item({ item_name: "5 €" }), false],
  ["an accented capital the code page lacks", item({ item_name: "Á" }), false],
  ["the picture of a low byte", item({ extra_text_1: "☺ ♪" }), true],
  ["a NUL", item({ item_name: "a\u0000b" }), false],
  ["a hot key of two characters", item({ hot_key: "F1" }), false],
  ["a hot key of one accented letter", item({ hot_key: "é" }), true],
  ["a rectangle corner out of range", item({ rect_x1: 32768 }), false],
  ["a text where a number goes", item({ rect_x1: "left" }), false],
  ["a number where a text goes", { hierarchy: [{ wbs: 1 }] }, false],
  ["flags out of range", viewable({ flags: 256 }), false],
  ["negative flags", viewable({ flags: -1 }), false],
  ["a 32-bit number out of range", viewable({ extra_number_1: 2147483648 }), false],
  ["a screen of 8 pixels", { settings: { screen_width_px: 8, screen_height_px: 8 } }, true],
  ["a screen of 7 pixels", { settings: { screen_width_px: 7 } }, false],
  ["a colour out of range", { settings: { colour_1: 128 } }, false],
  ["a WBS of 99 characters", { hierarchy: [{ wbs: "1".repeat(99) }] }, true],
  ["a WBS of 100 characters with an entry of its own", { hierarchy: [{ wbs: "1".repeat(100) }] }, false],
  ["a WBS of 100 characters without", { hierarchy: [{ wbs: "1".repeat(100), viewable_number: -1 }] }, true],
  ["a WBS of 101 characters without", { hierarchy: [{ wbs: "1".repeat(101), viewable_number: -1 }] }, false],
  ["a deleted WBS of 102 characters", { hierarchy: [{ wbs: "0".repeat(102) }] }, true],
  ["a deleted WBS of 103 characters", { hierarchy: [{ wbs: "0".repeat(103) }] }, false],
  ["settings that are not an object", { settings: [] }, false],
  ["a hierarchy that is not an array", { hierarchy: { wbs: "1" } }, false],
  ["an item that is not an object", { hierarchy: [7] }, false],
  ["the top level not an object", [], false],
];

const work = mkdtempSync(join(tmpdir(), "qzschema."));
let failures = 0;
try {
  for (const [name, description, valid] of cases) {
    const schemaSays = validate(description);
    writeFileSync(join(work, "d.json"), JSON.stringify(description));
    const pack = spawnSync(projectfile, ["pack", "d.json", "p"], { cwd: work, encoding: "utf8" });
    if (pack.error) throw pack.error;
    const packSays = pack.status === 0;
    if (schemaSays !== valid || packSays !== valid) {
      failures++;
      console.log(`FAIL ${name}: expected ${valid ? "valid" : "refused"}, ` +
        `schema ${schemaSays ? "valid" : "refuses"}, pack ${packSays ? "packs" : "refuses"}` +
        (schemaSays ? "" : `\n  schema: ${JSON.stringify(validate.errors)}`) +
        (pack.stderr ? `\n  pack: ${pack.stderr.trim()}` : ""));
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`${cases.length - failures} of ${cases.length} descriptions agree`);
process.exit(failures === 0 ? 0 : 1);
