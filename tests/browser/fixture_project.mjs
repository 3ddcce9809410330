// The browser test's own project: one picture of each PCX form, malformed pictures beside
// them, a picture page, documents in code page 437 and in UTF-8, a file that is no text, and
// a store of some two hundred items three levels deep (for the search). Written as a JSON
// description with its files into a folder, for projectfile build.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { formPicture, palette, pattern, writePcx } from './pcx_files.mjs';

export function fixtureForms() {
  const indexed = (bits, planes, width, height, colours, extra = {}) => ({
    bits, planes, width, height, palette: palette(colours),
    indices: pattern(width, height, colours), ...extra,
  });
  const trueColour = (planes) => {
    const colours = [];
    for (let i = 0; i < 30 * 20; i++) colours.push([(i * 7) & 0xff, (i * 13 + 5) & 0xff, (i % 30) * 8]);
    return { bits: 8, planes, width: 30, height: 20, colours };
  };
  return [
    { name: 'MONO.PCC', label: 'One bit', form: indexed(1, 1, 40, 24, 2) },
    { name: 'CGA.PCC', label: 'Two bits packed', form: indexed(2, 1, 37, 21, 4) },
    { name: 'NIBBLE.PCC', label: 'Four bits packed', form: indexed(4, 1, 33, 19, 16) },
    { name: 'PLANES2.PCC', label: 'Two planes', form: indexed(1, 2, 29, 17, 4) },
    { name: 'EGA.PCC', label: 'Four planes', form: indexed(1, 4, 45, 25, 16) },
    { name: 'ODD.PCC', label: 'Odd line bytes', form: indexed(1, 4, 9, 12, 16, { bytesPerLine: 3 }) },
    { name: 'VGA.PCC', label: 'Palette of 256', form: indexed(8, 1, 35, 22, 256) },
    { name: 'RAW.PCC', label: 'Not encoded', form: indexed(8, 1, 15, 10, 256, { encoded: false }) },
    { name: 'TRUE.PCC', label: 'Three planes', form: trueColour(3) },
  ];
}

export function fixtureMalformed() {
  const good = writePcx({ bits: 8, planes: 1, width: 20, height: 10, palette: palette(256),
    indices: pattern(20, 10, 256) });
  const noPalette = Buffer.from(good.subarray(0, good.length - 769));
  const threeBits = Buffer.from(good);
  threeBits[3] = 3;
  // The generator reads the size from any header; only the first byte says it is not PCX.
  const notPcx = Buffer.from(good);
  notPcx[0] = 0x54;
  return [
    { name: 'CUT.PCC', label: 'Cut short', bytes: good.subarray(0, 200) },
    { name: 'TEXT.PCC', label: 'Not a picture', bytes: notPcx },
    { name: 'NOPAL.PCC', label: 'No palette', bytes: noPalette },
    { name: 'THREE.PCC', label: 'Three bits', bytes: threeBits },
    { name: 'GONE.PCC', label: 'Missing', bytes: null },
  ];
}

export function trueColourPicture() {
  const colours = [];
  for (let i = 0; i < 64 * 40; i++) colours.push([(i * 3) & 0xff, (i >> 4) & 0xff, 0xc0 | (i & 0x3f)]);
  return { bits: 8, planes: 3, width: 64, height: 40, colours };
}

// The code page 437 document, and the UTF-8 one with the characters a DOS reading garbles.
export const NOTES_BYTES = Buffer.from('Tab\there\r\n\tand\x82\x01 \xdb\r\nlast\x1aafter', 'latin1');
export const CAFE_TEXT = 'Caf\u00e9 opening hours \u2014 9\u201317\r\n\u00c4pfel\tand pears\r\n\u263a\tsmile\r\n'
  + Array.from({ length: 80 }, (_, i) => `Day ${i + 1}: open from 9\u00a0to 17\r\n`).join('');
export const CAFE_BYTES = Buffer.from(CAFE_TEXT, 'utf8');

// The store: shelves 1 to 9 and A, each of 20 jars, and three names with accents and a
// capital that folds.
export const STORE_SHELVES = '123456789A';
export const STORE_JARS = 20;
export const STORE_SPECIAL = new Map([
  ['Y3K', '\u00d6lfass'], ['Y7C', 'Cr\u00e8me br\u00fbl\u00e9e'], ['YA5', 'Stra\u00dfe'],
]);
const JAR_CODES = '123456789ABCDEFGHIJK';

export function storeItems() {
  const items = [{ wbs: 'Y', item_name: 'Store' }];
  for (const shelf of STORE_SHELVES) {
    items.push({ wbs: `Y${shelf}`, item_name: `Shelf ${shelf}` });
    for (let j = 0; j < STORE_JARS; j++) {
      const wbs = `Y${shelf}${JAR_CODES[j]}`;
      items.push({ wbs, viewable_number: -1,
        item_name: STORE_SPECIAL.get(wbs) ?? `Jar ${shelf}-${String(j + 1).padStart(2, '0')}` });
    }
  }
  return items;
}

// Writes the project into `dir` as pictures.json; returns the name of the description and
// the pictures as their files hold them, by file name.
export function writeFixture(dir) {
  const forms = fixtureForms();
  const malformed = fixtureMalformed();
  const hierarchy = [];
  const expected = new Map();
  for (const f of forms) {
    writeFileSync(join(dir, f.name), writePcx(f.form));
    expected.set(f.name, formPicture(f.form));
  }
  for (const f of malformed) if (f.bytes) writeFileSync(join(dir, f.name), f.bytes);
  [...forms, ...malformed].forEach((f, i) => {
    hierarchy.push({ wbs: String.fromCharCode(0x41 + i), item_name: f.label, icon_file: f.name });
  });
  const big = trueColourPicture();
  writeFileSync(join(dir, 'VIEW.PCX'), writePcx(big));
  expected.set('VIEW.PCX', formPicture(big));
  writeFileSync(join(dir, 'NOTES.TXT'), NOTES_BYTES);
  writeFileSync(join(dir, 'DATA.BIN'), Buffer.from('a\0b', 'latin1'));
  writeFileSync(join(dir, 'CAFE.TXT'), CAFE_BYTES);
  hierarchy.push({ wbs: 'V', item_name: 'View', viewable_number: 1 });
  hierarchy.push({ wbs: 'W', item_name: 'Notes', viewable_number: 2 });
  hierarchy.push({ wbs: 'X', item_name: 'Binary', viewable_number: 3 });
  hierarchy.push(...storeItems());
  hierarchy.push({ wbs: 'Z', item_name: 'Caf\u00e9', viewable_number: 4 });
  const description = {
    settings: { screen_width_px: 640, screen_height_px: 480 },
    hierarchy,
    viewable_items: [
      { pathname: 'VIEW.PCX', label: 'A view' },
      { pathname: 'NOTES.TXT', label: 'Notes' },
      { pathname: 'DATA.BIN', label: 'Binary' },
      { pathname: 'CAFE.TXT', label: 'Caf\u00e9 hours' },
    ],
  };
  writeFileSync(join(dir, 'pictures.json'), JSON.stringify(description));
  return { description: 'pictures.json', forms, malformed, pictures: expected };
}
