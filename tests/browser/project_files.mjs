// Writes the binary files of a small project (hierarchy, viewable items, settings) for the
// browser tests, field by field at the record offsets. Text fields are byte strings (a JS
// string whose characters are the bytes 0 to 255), written with a NUL inside their width.
import { writeFileSync } from 'node:fs';

const HIERARCHY_SIZE = 340;
const VIEWABLE_SIZE = 228;
const SETTINGS_SIZE = 18;

function putText(buf, offset, width, text, what) {
  if (text.length > width - 1) throw new Error(`${what} "${text}" is longer than ${width - 1}`);
  for (let i = 0; i < text.length; i++) buf[offset + i] = text.charCodeAt(i) & 0xff;
}

export function hierarchyRecord(r) {
  const buf = Buffer.alloc(HIERARCHY_SIZE);
  putText(buf, 0, 102, r.wbs, 'wbs');
  buf.writeInt32LE(r.viewable_number ?? 0, 102);
  putText(buf, 106, 41, r.item_name ?? '', 'item_name');
  putText(buf, 147, 61, r.icon_file ?? '', 'icon_file');
  buf[208] = r.hot_key ? r.hot_key.charCodeAt(0) : 0;
  const [x1, y1, x2, y2] = r.rect ?? [0, 0, 0, 0];
  buf.writeInt16LE(x1, 210);
  buf.writeInt16LE(y1, 212);
  buf.writeInt16LE(x2, 214);
  buf.writeInt16LE(y2, 216);
  putText(buf, 218, 61, r.extra_text_1 ?? '', 'extra_text_1');
  putText(buf, 279, 61, r.extra_text_2 ?? '', 'extra_text_2');
  return buf;
}

export function viewableRecord(number, v) {
  const buf = Buffer.alloc(VIEWABLE_SIZE);
  buf.writeInt32LE(number, 0);
  putText(buf, 4, 61, v.pathname ?? '', 'pathname');
  putText(buf, 65, 41, v.label ?? '', 'label');
  putText(buf, 106, 61, v.icon_file ?? '', 'icon_file');
  putText(buf, 167, 41, v.item_name ?? '', 'item_name');
  buf[208] = v.hot_key ? v.hot_key.charCodeAt(0) : 0;
  buf.writeInt32LE(v.extra_number_1 ?? 0, 210);
  buf.writeInt32LE(v.extra_number_2 ?? 0, 214);
  buf.writeInt32LE(v.extra_number_3 ?? 0, 218);
  buf[226] = v.flags ?? 0;
  return buf;
}

export function settingsRecord(s) {
  const buf = Buffer.alloc(SETTINGS_SIZE);
  buf.writeInt8(s.column_gap_tenths ?? 10, 1);
  const colours = s.colours ?? [1, 7, 0, 15, 3, 14];
  colours.forEach((c, i) => buf.writeInt8(c, 3 + i));
  buf.writeInt8(s.viewable_picture_pages ?? 0, 9);
  buf.writeInt16LE(s.screen_width_px ?? 640, 10);
  buf.writeInt16LE(s.screen_height_px ?? 480, 12);
  buf.writeInt8(s.row_gap_tenths ?? 15, 15);
  return buf;
}

// project: { settings, items: [hierarchy records], viewables: [viewable records] }
export function writeProject(base, project) {
  writeFileSync(base + '.qzh', Buffer.concat(project.items.map(hierarchyRecord)));
  writeFileSync(base + '.qzv',
    Buffer.concat((project.viewables ?? []).map((v, i) => viewableRecord(i + 1, v))));
  writeFileSync(base + '.qzg', settingsRecord(project.settings ?? {}));
}
