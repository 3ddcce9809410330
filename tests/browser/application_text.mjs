// Reads the generated application's data lines the way the page is meant to, independently
// of the page's own script: the test compares what the page shows with this reading.
import { readFileSync } from 'node:fs';

// Values are kept as byte strings (one character per byte of the file).
export function readApplication(path) {
  const text = readFileSync(path).toString('latin1');
  const start = text.indexOf('<plaintext hidden>');
  if (start < 0) throw new Error(`${path}: no <plaintext hidden> line`);
  const screens = [];
  const byName = new Map();
  let screen = null;
  let item = null;
  let hotFor = null;
  const settings = { width: 640, height: 480 };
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
      if (key === 'screenwidth') settings.width = Number(value);
      if (key === 'screenheight') settings.height = Number(value);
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
  return { screens, byName, settings };
}

// A value as the page's script holds it: the page is read as windows-1252.
export function asPage(bytes) {
  return new TextDecoder('windows-1252').decode(Buffer.from(bytes, 'latin1'));
}

// A value as the page shows it: each byte as its code page 437 character.
const CP437_LOW = '\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC';
const CP437_HIGH = '\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510'
  + '\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0';
export function asShown(bytes) {
  let out = '';
  for (const ch of bytes) {
    const b = ch.charCodeAt(0);
    if (b >= 0x80) out += CP437_HIGH[b - 0x80];
    else if (b >= 0x01 && b < 0x20) out += CP437_LOW[b - 1];
    else if (b === 0x7f) out += '\u2302';
    else out += ch;
  }
  return out;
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

// A document's text as its screen shows it, read independently of projectfile: a Ctrl-Z ends
// it, CR LF and LF end lines, tabs go to every 8th column; a text that is well-formed UTF-8
// with a character of more than one byte is UTF-8 (its tabs counting characters), in any other
// every byte is its code page 437 character. Null when the file is not text (a NUL byte, or
// more than 1 MB).
export function documentShown(bytes) {
  if (bytes.length > 1 << 20 || bytes.includes(0)) return null;
  const end = bytes.indexOf(0x1a);
  const kept = bytes.subarray(0, end < 0 ? bytes.length : end);
  let utf8 = null;
  try {
    utf8 = new TextDecoder('utf-8', { fatal: true }).decode(kept);
  } catch {
    // not UTF-8
  }
  const multibyte = kept.some((b) => b >= 0x80);
  const text = (utf8 !== null && multibyte ? utf8 : kept.toString('latin1')).replace(/\r\n/g, '\n');
  return text.split('\n').map((line) => {
    let out = '';
    let column = 0;
    for (const ch of line) {
      if (ch === '\t') {
        out += ' '.repeat(8 - (column % 8));
        column += 8 - (column % 8);
      } else {
        out += utf8 !== null && multibyte ? ch : asShown(ch);
        column++;
      }
    }
    return out;
  }).join('\n');
}
