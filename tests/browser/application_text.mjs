// Reads the generated application's data lines the way the page is meant to, independently
// of the page's own script: the test compares what the page shows with this reading.
import { readFileSync } from 'node:fs';

// The page is read as windows-1252; so is the text here, so that names compare equal.
export function readApplication(path) {
  const text = new TextDecoder('windows-1252').decode(readFileSync(path));
  const start = text.indexOf('<plaintext hidden>');
  if (start < 0) throw new Error(`${path}: no <plaintext hidden> line`);
  const screens = [];
  const byName = new Map();
  let screen = null;
  let item = null;
  let hotFor = null;
  for (let line of text.slice(start).split(/\r?\n/).slice(1)) {
    line = line.replace(/^ +/, '');
    if (line.startsWith(',x ')) line = line.slice(3);
    const eq = line.indexOf('=');
    if (eq < 1) continue;
    const key = line.slice(0, eq);
    const value = line.slice(eq + 1);
    if (key === 'screen') {
      screen = { name: value, items: [], hot: [], data: {} };
      screens.push(screen);
      if (!byName.has(value)) byName.set(value, screen);
      item = null;
    } else if (!screen) {
      continue;
    } else if (key === 'end') {
      screen = null;
    } else if (key === 'item') {
      item = { role: value, index: screen.items.length, data: {} };
      screen.items.push(item);
    } else if (key === 'hotfor') {
      hotFor = value;
    } else if (key === 'hotkey') {
      if (hotFor !== null) screen.hot.push({ wbs: hotFor, key: value });
      hotFor = null;
    } else if (key.startsWith('next') || ['number', 'rows', 'perrow', 'document'].includes(key)) {
      screen.data[key] = value;
    } else if (item) {
      item.data[key] = value;
    }
  }
  return { screens, byName };
}

export function isButton(item) {
  return ['icon', 'text', 'area'].includes(item.role);
}

// The box the generator gave an item, in screen units: left, top, width, height.
export function itemBox(item) {
  const d = item.data;
  const n = (k) => Number(d[k]);
  if (item.role === 'picture' || item.role === 'document') {
    return { left: -1, top: 1, width: 2, height: 1 - n('viewbottom') };
  }
  if (d.top !== undefined) {
    return {
      left: Math.min(n('left'), n('right')), top: Math.max(n('top'), n('bottom')),
      width: Math.abs(n('right') - n('left')), height: Math.abs(n('top') - n('bottom')),
    };
  }
  return { left: n('left'), top: n('bottom') + n('height'), width: n('width'), height: n('height') };
}

export function nextBox(screen) {
  const d = screen.data;
  let right = Number(d.nextright);
  if (!(right > Number(d.nextleft))) right = 1;
  const height = Number(d.nextheight);
  return {
    left: Number(d.nextleft), top: Number(d.nextbottom) + height,
    width: right - Number(d.nextleft), height,
  };
}

// The screen an item opens: its children's screen "PNL_" + WBS code, unless that screen
// holds only the item's own button.
export function childScreen(app, item) {
  if (item.data.wbs === undefined) return null;
  const s = app.byName.get('PNL_' + item.data.wbs);
  if (!s) return null;
  const own = s.items.every((o) => isButton(o) && o.data.wbs === item.data.wbs);
  return own && s.data.next === undefined ? null : s;
}
