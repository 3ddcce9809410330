// Opens the generated HTML application in headless Chromium and checks it against the
// generated text: the buttons of every screen stand where the generator placed them, a button
// opens its child screen, the next-page control opens the continuation screen, a hot key
// works, the arrow keys move the focus, pictures are drawn at their size with the colours of
// their files, documents show their text, labels never break inside a word, axe-core finds
// nothing on any screen, and record texts full of markup stay text. A fixture project holds
// one picture of each PCX form and malformed ones. Saves a screenshot of the first screen
// beside DEMODIR.
//   node html_demo_test.mjs BINDIR DEMODIR
import { chromium } from 'playwright-core';
import AxeBuilder from '@axe-core/playwright';
import { execFileSync } from 'node:child_process';
import {
  accessSync, constants, copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  asPage, asShown, childScreen, documentShown, isButton, itemBox, nextBox, readApplication,
} from './application_text.mjs';
import { writeProject } from './project_files.mjs';
import { formPicture, palette, pattern, readPpm, writePcx } from './pcx_files.mjs';

const [bindirArg, demoDirArg] = process.argv.slice(2);
if (!bindirArg || !demoDirArg) {
  console.error('usage: node html_demo_test.mjs BINDIR DEMODIR');
  process.exit(2);
}
const bindir = resolve(bindirArg);
const demoDir = resolve(demoDirArg);
const templateDir = fileURLToPath(new URL('../../templates/html/', import.meta.url));
const examplesDir = fileURLToPath(new URL('../../examples/', import.meta.url));

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) {
    passed++;
  } else {
    failed++;
    console.log(`FAILED: ${what}`);
  }
  return ok;
}

function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(dir || '.', name);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return null;
}

// Every element of the shown screen with its box, relative to the stage.
async function shownScreen(page) {
  return page.evaluate(() => {
    const stage = document.getElementById('stage');
    const s = stage.getBoundingClientRect();
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x - s.x, y: r.y - s.y, w: r.width, h: r.height };
    };
    const next = stage.querySelector('.next');
    return {
      name: stage.dataset.screen,
      width: s.width,
      height: s.height,
      items: [...stage.querySelectorAll('[data-item]')].map((el) => {
        const img = el.querySelector('img');
        return {
          index: Number(el.dataset.item),
          wbs: el.dataset.wbs,
          label: img ? img.alt : (el.querySelector('.label, .title') ?? el).textContent,
          drawn: img !== null,
          box: box(el),
        };
      }),
      next: next ? box(next) : null,
    };
  });
}

function pixels(unitBox, shown) {
  return {
    x: ((unitBox.left + 1) / 2) * shown.width,
    y: ((1 - unitBox.top) / 2) * shown.height,
    w: (unitBox.width / 2) * shown.width,
    h: (unitBox.height / 2) * shown.height,
  };
}

function sameBox(a, b) {
  return ['x', 'y', 'w', 'h'].every((k) => Math.abs(a[k] - b[k]) <= 1);
}

function fmt(b) {
  return `(${b.x.toFixed(1)}, ${b.y.toFixed(1)}, ${b.w.toFixed(1)} x ${b.h.toFixed(1)})`;
}

// Checks that the page shows screen `name` with every item of the generated text at its box.
const visited = new Set();

async function checkScreen(page, app, name, expectLabel) {
  visited.add(name);
  const shown = await shownScreen(page);
  if (!check(shown.name === asPage(name),
    `the page shows screen ${asPage(name)} (it shows ${shown.name})`)) {
    return;
  }
  const screen = app.byName.get(name);
  const drawn = screen.items.filter((it) => isButton(it) || it.role === 'picture'
    || it.role === 'document');
  check(drawn.length > 0, `screen ${name} has items`);
  check(shown.items.length === drawn.length,
    `screen ${name}: ${drawn.length} items in the text, ${shown.items.length} on the page`);
  for (const it of drawn) {
    const el = shown.items.find((e) => e.index === it.index);
    if (!check(el !== undefined, `screen ${name}: item ${it.index} (${it.data.wbs}) is shown`)) {
      continue;
    }
    const want = pixels(itemBox(it), shown);
    check(sameBox(el.box, want),
      `screen ${name}: item ${it.index} (${it.data.wbs}) at ${fmt(el.box)}, generator ${fmt(want)}`);
    if (expectLabel) {
      const label = expectLabel(it);
      check(el.label === label, `screen ${name}: item ${it.index} shows "${el.label}", not "${label}"`);
    }
  }
  if (screen.data.next !== undefined && app.byName.has(screen.data.next)) {
    const want = pixels(nextBox(screen), shown);
    if (check(shown.next !== null, `screen ${name}: next-page control shown`)) {
      check(sameBox(shown.next, want),
        `screen ${name}: next-page control at ${fmt(shown.next)}, generator ${fmt(want)}`);
    }
  } else {
    check(shown.next === null, `screen ${name}: no next-page control`);
  }
}

// The pictures of the shown screen: each is drawn at its size in pixels of the generator's
// screen, scaled with the stage, with the colours of `expect(item)` ({ width, height, rgb }),
// or, when that is null, the item keeps its labelled box.
async function checkPictures(page, app, name, expect) {
  const screen = app.byName.get(name);
  const settings = app.settings;
  let drawn = 0;
  for (const it of screen.items) {
    const role = it.role === 'icon' ? 'icon' : it.role === 'picture' ? 'picture' : null;
    if (!role) continue;
    const want = expect(it);
    const shown = await page.evaluate(async (index) => {
      const el = document.querySelector(`#stage [data-item="${index}"]`);
      if (!el) return null;
      const img = el.querySelector('img');
      const stage = document.getElementById('stage').getBoundingClientRect();
      if (!img) {
        return { img: false, label: (el.querySelector('.label, .title') ?? el).textContent,
          pic: (el.querySelector('.pic, .path') ?? { textContent: null }).textContent };
      }
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
      let rgb = '';
      for (let i = 0; i < data.length; i += 4) {
        rgb += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      }
      const r = img.getBoundingClientRect();
      return { img: true, src: img.src.slice(0, 22), alt: img.alt, naturalWidth: img.naturalWidth,
        naturalHeight: img.naturalHeight, width: r.width, height: r.height,
        stageWidth: stage.width, stageHeight: stage.height, rgb: btoa(rgb) };
    }, it.index);
    const what = `screen ${name}: ${role} of ${it.data.wbs} (${it.data.icon ?? it.data.path})`;
    if (!check(shown !== null, `${what} is shown`)) continue;
    if (!want) {
      check(!shown.img, `${what} cannot be decoded and keeps its labelled box`);
      if (!shown.img && role === 'icon') {
        check(shown.pic === asShown(it.data.icon), `${what}: the box names ${shown.pic}`);
      }
      continue;
    }
    if (!check(shown.img, `${what} is drawn`)) continue;
    drawn++;
    check(shown.src === 'data:image/png;base64,', `${what} travels in the page (${shown.src})`);
    check(shown.alt === asShown(it.data.label || it.data.name || it.data.wbs),
      `${what}: alternative text "${shown.alt}"`);
    check(shown.naturalWidth === want.width && shown.naturalHeight === want.height,
      `${what}: ${shown.naturalWidth} x ${shown.naturalHeight} pixels, file ${want.width} x ${want.height}`);
    const w = (want.width / settings.width) * shown.stageWidth;
    const h = (want.height / settings.height) * shown.stageHeight;
    check(Math.abs(shown.width - w) <= 1 && Math.abs(shown.height - h) <= 1,
      `${what}: drawn ${shown.width.toFixed(1)} x ${shown.height.toFixed(1)}, scaled size ${w.toFixed(1)} x ${h.toFixed(1)}`);
    const got = Buffer.from(shown.rgb, 'base64');
    let wrong = -1;
    for (let i = 0; i < want.rgb.length && wrong < 0; i++) if (got[i] !== want.rgb[i]) wrong = i;
    check(got.length === want.rgb.length && wrong < 0,
      `${what}: pixel colours as in the file` + (wrong < 0 ? '' : `; pixel ${Math.floor(wrong / 3)} is `
        + `${[...got.subarray(wrong - (wrong % 3), wrong - (wrong % 3) + 3)]}, file `
        + `${[...want.rgb.subarray(wrong - (wrong % 3), wrong - (wrong % 3) + 3)]}`));
  }
  return drawn;
}

// No label of the shown screen breaks inside a word, and none reaches past its button.
async function checkLabels(page, name) {
  const faults = await page.evaluate(() => {
    const out = [];
    for (const label of document.querySelectorAll('#stage .label')) {
      const text = label.textContent;
      const range = document.createRange();
      const walker = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const m of node.data.matchAll(/\S+/g)) {
          range.setStart(node, m.index);
          range.setEnd(node, m.index + m[0].length);
          const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
          if (lines.size > 1) out.push(`"${text}" breaks inside "${m[0]}"`);
        }
      }
      const box = label.parentElement.getBoundingClientRect();
      const r = label.getBoundingClientRect();
      if (label.scrollWidth > label.clientWidth + 1 || r.left < box.left - 1 || r.right > box.right + 1) {
        out.push(`"${text}" is wider than its button`);
      }
    }
    return out;
  });
  for (const f of faults) check(false, `screen ${name}: ${f}`);
}

// axe-core, all its default rules.
async function checkAxe(page, name) {
  const result = await new AxeBuilder({ page }).analyze();
  for (const v of result.violations) {
    check(false, `screen ${name}: axe ${v.id} (${v.impact}): ${v.nodes.length} nodes, first `
      + `${v.nodes[0]?.target.join(' ')}: ${v.help}`);
  }
  check(result.passes.length > 0, `screen ${name}: axe ran its rules`);
}

async function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const style = getComputedStyle(el);
    return { item: el.dataset?.item, next: el.classList.contains('next'),
      outline: style.outlineStyle, outlineWidth: parseFloat(style.outlineWidth) };
  });
}

// The arrow keys on the first screen: Right and Left go along a row of buttons, Down and Up
// between rows, to the nearest button; the focus is always drawn.
async function checkArrowKeys(page, app) {
  await page.keyboard.press('Home');
  await waitForScreen(page, 'start_up');
  const shown = await shownScreen(page);
  const centre = (e) => ({ x: e.box.x + e.box.w / 2, y: e.box.y + e.box.h / 2 });
  const buttons = shown.items.filter((e) => isButton(app.byName.get('start_up').items[e.index]));
  // Buttons of a row stand on its top line.
  const rows = [...new Set(buttons.map((e) => Math.round(e.box.y)))].sort((a, b) => a - b);
  const row = (y) => buttons.filter((e) => Math.round(e.box.y) === y)
    .sort((a, b) => centre(a).x - centre(b).x);
  const first = row(rows[0]);
  check(first.length >= 2 && rows.length >= 2, 'start_up has two rows, the first of two buttons or more');
  await page.focus(`#stage [data-item="${first[0].index}"]`);
  for (let i = 1; i < first.length; i++) {
    await page.keyboard.press('ArrowRight');
    const f = await focused(page);
    check(Number(f.item) === first[i].index,
      `ArrowRight from ${first[i - 1].label} focuses ${first[i].label} (focused item ${f.item})`);
    check(f.outline !== 'none' && f.outlineWidth >= 2, `the focus on ${first[i].label} is drawn`);
  }
  for (let i = first.length - 2; i >= 0; i--) {
    await page.keyboard.press('ArrowLeft');
    check(Number((await focused(page)).item) === first[i].index, `ArrowLeft back to ${first[i].label}`);
  }
  await page.keyboard.press('ArrowLeft');
  check(Number((await focused(page)).item) === first[0].index,
    'ArrowLeft at the left end keeps the focus');
  const below = row(rows[1]).sort((a, b) => Math.abs(centre(a).x - centre(first[0]).x)
    - Math.abs(centre(b).x - centre(first[0]).x))[0];
  await page.keyboard.press('ArrowDown');
  check(Number((await focused(page)).item) === below.index, `ArrowDown from ${first[0].label} focuses ${below.label}`);
  await page.keyboard.press('ArrowUp');
  check(Number((await focused(page)).item) === first[0].index, `ArrowUp goes back to ${first[0].label}`);
}

async function waitForScreen(page, name) {
  try {
    await page.waitForFunction((n) => document.getElementById('stage').dataset.screen === n,
      name, { timeout: 5000 });
  } catch {
    // checkScreen reports what is shown instead
  }
}

// The ways from the first screen to every screen: by a button to its child screen, or by the
// next-page control to the next page. Breadth first, so each way is a shortest one.
function ways(app, start) {
  const found = new Map([[start.name, []]]);
  const queue = [start];
  while (queue.length > 0) {
    const s = queue.shift();
    const steps = found.get(s.name);
    const moves = s.items.filter(isButton).map((it) => [childScreen(app, it), { item: it.index }]);
    if (s.data.next !== undefined) moves.push([app.byName.get(s.data.next), { next: true }]);
    for (const [target, step] of moves) {
      if (target && !found.has(target.name)) {
        found.set(target.name, [...steps, { from: s.name, to: target.name, ...step }]);
        queue.push(target);
      }
    }
  }
  return found;
}

async function follow(page, steps) {
  await page.keyboard.press('Home');
  for (const step of steps) {
    if (step.next) await page.click('#stage .next');
    else await page.click(`#stage [data-item="${step.item}"]`);
    await waitForScreen(page, asPage(step.to));
  }
}

async function openPage(context, file) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('dialog', (d) => {
    problems.push(`dialog: ${d.message()}`);
    d.dismiss();
  });
  page.on('request', (r) => {
    if (!r.url().startsWith('file:')) problems.push(`request to ${r.url()}`);
  });
  await page.goto(pathToFileURL(file).href);
  await page.waitForSelector('body[data-ready]', { timeout: 10000 });
  return { page, problems };
}

// The sample's pictures as netpbm's pcxtoppm reads them from examples/.
const ppmCache = new Map();
function samplePicture(it) {
  const name = asPage(it.role === 'icon' ? it.data.icon : it.data.path);
  if (!ppmCache.has(name)) {
    ppmCache.set(name, readPpm(execFileSync('pcxtoppm', [join(examplesDir, name)], { stdio: 'pipe' })));
  }
  return ppmCache.get(name);
}

// The document of the shown screen shows `expect(item)`, its text, or keeps its labelled box
// when that is null.
async function checkDocuments(page, app, name, expect) {
  let shown = 0;
  for (const it of app.byName.get(name).items.filter((o) => o.role === 'document')) {
    const want = expect(it);
    const got = await page.evaluate((index) => {
      const el = document.querySelector(`#stage [data-item="${index}"]`);
      const doc = el?.querySelector('.doc');
      if (!doc) return { text: null, path: el?.querySelector('.path')?.textContent };
      const before = doc.scrollTop;
      doc.scrollTop = 1e6;
      return { text: doc.textContent, scrollable: getComputedStyle(doc).overflowY === 'auto',
        scrolled: doc.scrollHeight <= doc.clientHeight || doc.scrollTop > before,
        focusable: doc.tabIndex === 0 };
    }, it.index);
    const what = `screen ${name}: document ${asPage(it.data.path)}`;
    if (want === null) {
      check(got.text === null && got.path === asShown(it.data.path), `${what} is not text and keeps its labelled box`);
      continue;
    }
    shown++;
    check(got.text === want, `${what} shows its text` + (got.text === want ? '' : `: "${String(got.text).slice(0, 80)}"`));
    check(got.scrollable && got.scrolled && got.focusable, `${what} scrolls and takes the focus`);
  }
  return shown;
}

// The demo application: the first screen, a child screen, a continuation screen, a hot key.
async function checkDemo(context) {
  const file = join(demoDir, 'index.html');
  const app = readApplication(file);
  const start = app.byName.get('start_up');
  if (!check(start !== undefined, 'the demo has a start_up screen')) return;
  const { page, problems } = await openPage(context, file);
  const textLabel = (it) => asShown(it.data.label || it.data.name || it.data.wbs);

  await checkScreen(page, app, 'start_up', textLabel);
  const screenshot = join(dirname(demoDir), 'screenshot.png');
  await page.screenshot({ path: screenshot });
  await checkArrowKeys(page, app);

  const routes = ways(app, start);
  const child = start.items.find((it) => isButton(it) && childScreen(app, it));
  if (check(child !== undefined, 'a button of start_up opens a child screen')) {
    const target = childScreen(app, child);
    await page.click(`#stage [data-item="${child.index}"]`);
    await waitForScreen(page, asPage(target.name));
    await checkScreen(page, app, target.name, textLabel);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'start_up');
    check((await shownScreen(page)).name === 'start_up', 'Escape goes back to start_up');
  }

  const pagedScreens = [...routes.keys()].map((n) => app.byName.get(n))
    .filter((s) => s.data.next !== undefined && app.byName.has(s.data.next));
  check(pagedScreens.length > 0, 'a screen with a next-page control is reachable');
  for (const paged of pagedScreens) {
    await follow(page, routes.get(paged.name));
    await checkScreen(page, app, paged.name, textLabel);
    await page.click('#stage .next');
    await waitForScreen(page, asPage(paged.data.next));
    await checkScreen(page, app, paged.data.next, textLabel);
    await page.keyboard.press('Escape');
    await waitForScreen(page, asPage(paged.name));
    check((await shownScreen(page)).name === asPage(paged.name),
      `Escape goes back from ${paged.data.next} to ${paged.name}`);
  }

  let hot = null;
  for (const name of routes.keys()) {
    const s = app.byName.get(name);
    for (const h of s.hot) {
      const it = s.items.find((o) => isButton(o) && o.data.wbs === h.wbs);
      if (!hot && it && childScreen(app, it) && /^[A-Za-z0-9]$/.test(h.key)) {
        hot = { screen: s, key: h.key, target: childScreen(app, it) };
      }
    }
  }
  if (check(hot !== null, 'a reachable screen has a hot key that opens a screen')) {
    await follow(page, routes.get(hot.screen.name));
    await page.keyboard.press(asPage(hot.key));
    await waitForScreen(page, asPage(hot.target.name));
    check((await shownScreen(page)).name === asPage(hot.target.name),
      `hot key ${hot.key} on ${hot.screen.name} opens ${hot.target.name}`);
  }

  // Every screen that can be reached, by the shortest way: its items, pictures, documents,
  // labels and what axe-core finds.
  let pictures = 0;
  let documents = 0;
  for (const [name, steps] of routes) {
    await follow(page, steps);
    await checkScreen(page, app, name, textLabel);
    pictures += await checkPictures(page, app, name, samplePicture);
    documents += await checkDocuments(page, app, name, (it) => {
      const file = join(examplesDir, asPage(it.data.path));
      return documentShown(readFileSync(file));
    });
    await checkLabels(page, name);
    await checkAxe(page, name);
  }
  check(routes.size >= 3, `at least three screens can be reached (${routes.size})`);
  check(pictures >= 10, `the sample's pictures are drawn (${pictures})`);
  check(documents >= 3, `the sample's documents are shown (${documents})`);

  for (const p of problems) check(false, `demo page: ${p}`);
  await page.close();
  console.log(`demo: ${app.screens.length} screens; shown: ${[...visited].join(', ')}`);
  console.log(`screenshot of start_up: ${screenshot}`);
}

// Labels full of markup, quotes, backslashes and code page 437 bytes must be shown as text.
const HOSTILE = [
  { wbs: '1', item_name: '</script><img src=x onerror=pwned=1>', hot_key: 'a',
    extra_text_1: '</script><script>window.pwned=1</script>' },
  { wbs: '2', item_name: '<!--<script>window.pwned=2</script>' },
  { wbs: '3', item_name: '"quoted" \'single\' C:\\DOS\\ \\\\ \\"', hot_key: 'q' },
  { wbs: '4', item_name: '&amp; &lt;b&gt; </plaintext><b>bold</b>' },
  { wbs: '5', item_name: 'Caf\x82 \x01 \xe1 \x80\x9f' },
  { wbs: '11', item_name: '<style>*{display:none}</style>', viewable_number: 1 },
  // Line ends inside fields make lines of their own: a picture whose PNG is a script URL.
  { wbs: '6', item_name: '\npicture=X.pcc\npicturesize=1x1', icon_file: 'X',
    extra_text_1: '\npng=javascript:window.pwned=4//' },
];
const HOSTILE_VIEWABLES = [
  { pathname: 'DOCS\\<b>&amp;.TXT', label: '</script><b>doc</b>' },
];
const HOSTILE_SHOWN = new Map([
  ['1', '</script><img src=x onerror=pwned=1>'],
  ['2', '<!--<script>window.pwned=2</script>'],
  ['3', '"quoted" \'single\' C:\\DOS\\ \\\\ \\"'],
  ['4', '&amp; &lt;b&gt; </plaintext><b>bold</b>'],
  ['5', 'Caf\u00e9 \u263a \u00df \u00c7\u0192'],
  ['6', '6'],
]);

async function checkEscaping(context) {
  const dir = mkdtempSync(join(tmpdir(), 'qz-html-escape-'));
  try {
    for (const f of readdirSync(templateDir)) {
      if (/^qzproto\.f\d\d$/.test(f)) copyFileSync(join(templateDir, f), join(dir, f));
    }
    symlinkSync(join(bindir, 'generator'), join(dir, 'generator'));
    writeProject(join(dir, 'odd'), { items: HOSTILE, viewables: HOSTILE_VIEWABLES });
    execFileSync(join(bindir, 'indexer'), ['odd'], { cwd: dir, stdio: 'pipe' });
    execFileSync(join(dir, 'generator'), ['odd', '/SPAWNED'], { cwd: dir, stdio: 'pipe' });
    // The browser takes a file for a page by its extension.
    const file = join(dir, 'odd.html');
    copyFileSync(join(dir, 'odd.qzs'), file);
    const app = readApplication(file);
    const { page, problems } = await openPage(context, file);
    await checkScreen(page, app, 'start_up', (it) => HOSTILE_SHOWN.get(asPage(it.data.wbs)));
    const state = await page.evaluate(() => ({
      pwned: window.pwned,
      imgs: document.querySelectorAll('img, b, style:not(head style)').length,
      scripts: document.scripts.length,
    }));
    check(state.pwned === undefined, 'no record text ran as script');
    check(state.imgs === 0, 'no record text became an element');
    check(state.scripts === 1, `the page has its one script (it has ${state.scripts})`);

    await page.keyboard.press('q');
    check((await page.textContent('#status')) === HOSTILE_SHOWN.get('3'),
      'hot key q of a leaf shows its label in the status line');
    await page.click('#stage [data-wbs="1"]');
    await waitForScreen(page, 'PNL_1');
    let shown = await shownScreen(page);
    check(shown.name === 'PNL_1', 'the button of 1 opens PNL_1');
    check((await page.textContent('#status')) === '', 'a new screen clears the status line');
    check(shown.items.length === 1 && shown.items[0].label === '</script><b>doc</b>',
      'the button of the document item shows its label as text');
    await page.click('#stage [data-wbs="11"]');
    await waitForScreen(page, 'PNL_11');
    shown = await shownScreen(page);
    check(shown.name === 'PNL_11', 'the button of 11 opens its document screen PNL_11');
    check(shown.items.some((e) => e.label === '</script><b>doc</b>'),
      'the document panel shows its label as text');
    check((await page.textContent('#stage .panel .path')) === 'DOCS\\<b>&amp;.TXT',
      'the document path is shown as text');
    for (const p of problems) check(false, `escape page: ${p}`);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A project with one picture of each PCX form, malformed pictures beside them, and
// documents, built with projectfile build: every picture is drawn with the colours written
// here, every malformed one keeps its labelled box.
function fixtureForms() {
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

function fixtureMalformed() {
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

async function checkFixture(context) {
  const dir = mkdtempSync(join(tmpdir(), 'qz-html-pictures-'));
  try {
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
    const docBytes = Buffer.from('Tab\there\r\n\tand\x82\x01 \xdb\r\nlast\x1aafter', 'latin1');
    writeFileSync(join(dir, 'NOTES.TXT'), docBytes);
    writeFileSync(join(dir, 'DATA.BIN'), Buffer.from('a\0b', 'latin1'));
    hierarchy.push({ wbs: 'V', item_name: 'View', viewable_number: 1 });
    hierarchy.push({ wbs: 'W', item_name: 'Notes', viewable_number: 2 });
    hierarchy.push({ wbs: 'X', item_name: 'Binary', viewable_number: 3 });
    const description = {
      settings: { screen_width_px: 640, screen_height_px: 480 },
      hierarchy,
      viewable_items: [
        { pathname: 'VIEW.PCX', label: 'A view' },
        { pathname: 'NOTES.TXT', label: 'Notes' },
        { pathname: 'DATA.BIN', label: 'Binary' },
      ],
    };
    writeFileSync(join(dir, 'pictures.json'), JSON.stringify(description));
    const out = join(dir, 'app');
    try {
      execFileSync(join(bindir, 'projectfile'), ['build', 'pictures.json', 'app'], { cwd: dir, stdio: 'pipe' });
    } catch (e) {
      check(false, `projectfile build of the fixture: status ${e.status}: ${e.stderr}`);
      return;
    }
    const file = join(out, 'index.html');
    const app = readApplication(file);
    const { page, problems } = await openPage(context, file);
    const expect = (it) => expected.get(asPage(it.role === 'icon' ? it.data.icon : it.data.path)) ?? null;
    const routes = ways(app, app.byName.get('start_up'));
    let drawn = 0;
    for (const [name, steps] of routes) {
      if (!name.endsWith('t_up')) continue;  // start_up and its continuation pages
      await follow(page, steps);
      await checkScreen(page, app, name, (it) => asShown(it.data.label || it.data.name));
      drawn += await checkPictures(page, app, name, expect);
      await checkLabels(page, name);
      await checkAxe(page, `fixture ${name}`);
    }
    check(drawn === forms.length, `every PCX form is drawn (${drawn} of ${forms.length})`);
    for (const [wbs, what] of [['V', 'picture'], ['W', 'document'], ['X', 'binary document']]) {
      if (!check(routes.has(`PNL_${wbs}`), `the ${what} screen can be reached`)) continue;
      await follow(page, routes.get(`PNL_${wbs}`));
      if (!check((await shownScreen(page)).name === `PNL_${wbs}`, `the ${what} screen opens`)) continue;
      if (what === 'picture') {
        check(await checkPictures(page, app, `PNL_${wbs}`, expect) === 1, 'the picture page draws its picture');
      } else {
        await checkDocuments(page, app, `PNL_${wbs}`, (it) => documentShown(readFileSync(join(dir, asPage(it.data.path)))));
      }
      await checkAxe(page, `fixture PNL_${wbs}`);
    }
    check(documentShown(docBytes) === 'Tab     here\n        and\u00e9\u263a \u2588\nlast',
      'the test reads a document as code page 437 with tabs to every 8th column');
    for (const p of problems) check(false, `fixture page: ${p}`);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function trueColourPicture() {
  const colours = [];
  for (let i = 0; i < 64 * 40; i++) colours.push([(i * 3) & 0xff, (i >> 4) & 0xff, 0xc0 | (i & 0x3f)]);
  return { bits: 8, planes: 3, width: 64, height: 40, colours };
}

const executablePath = onPath('chromium');
if (!executablePath) {
  console.log('FAILED: chromium is not on PATH (tools/setup.sh --browser installs it)');
  process.exit(1);
}
let browser;
let context;
try {
  // A browser of its own with a fresh profile (axe-core needs a context made by newContext).
  browser = await chromium.launch({
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  context.setDefaultTimeout(5000);
  for (const part of [checkDemo, checkFixture, checkEscaping]) {
    try {
      await part(context);
    } catch (e) {
      check(false, `${part.name}: ${e.message.split('\n')[0]}`);
    }
  }
} finally {
  if (context) await context.close();
  if (browser) await browser.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
