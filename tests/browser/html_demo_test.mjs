// Opens the generated HTML application in headless Chromium and checks it against the
// generated text: the buttons of the first screen stand where the generator placed them, a
// button opens its child screen, the next-page control opens the continuation screen, a hot
// key works, and record texts full of markup stay text. Saves a screenshot of the first
// screen.
//   node html_demo_test.mjs BINDIR DEMODIR
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import {
  accessSync, constants, copyFileSync, mkdtempSync, readdirSync, rmSync, symlinkSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  asPage, asShown, childScreen, isButton, itemBox, nextBox, readApplication,
} from './application_text.mjs';
import { writeProject } from './project_files.mjs';

const [bindirArg, demoDirArg] = process.argv.slice(2);
if (!bindirArg || !demoDirArg) {
  console.error('usage: node html_demo_test.mjs BINDIR DEMODIR');
  process.exit(2);
}
const bindir = resolve(bindirArg);
const demoDir = resolve(demoDirArg);
const templateDir = fileURLToPath(new URL('../../templates/html/', import.meta.url));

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
      items: [...stage.querySelectorAll('[data-item]')].map((el) => ({
        index: Number(el.dataset.item),
        wbs: el.dataset.wbs,
        label: (el.querySelector('.label, .title') ?? el).textContent,
        box: box(el),
      })),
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

// The demo application: the first screen, a child screen, a continuation screen, a hot key.
async function checkDemo(context) {
  const file = join(demoDir, 'index.html');
  const app = readApplication(file);
  const start = app.byName.get('start_up');
  if (!check(start !== undefined, 'the demo has a start_up screen')) return;
  const { page, problems } = await openPage(context, file);
  const textLabel = (it) => asShown(it.data.label || it.data.name || it.data.wbs);

  await checkScreen(page, app, 'start_up', textLabel);
  await page.screenshot({ path: join(demoDir, 'screenshot.png') });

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

  // Every screen that can be reached, by the shortest way.
  for (const [name, steps] of routes) {
    await follow(page, steps);
    await checkScreen(page, app, name, textLabel);
  }
  check(routes.size >= 3, `at least three screens can be reached (${routes.size})`);

  for (const p of problems) check(false, `demo page: ${p}`);
  await page.close();
  console.log(`demo: ${app.screens.length} screens; shown: ${[...visited].join(', ')}`);
  console.log(`screenshot of start_up: ${join(demoDir, 'screenshot.png')}`);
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

const executablePath = onPath('chromium');
if (!executablePath) {
  console.log('FAILED: chromium is not on PATH (tools/setup.sh --browser installs it)');
  process.exit(1);
}
const userDataDir = mkdtempSync(join(tmpdir(), 'qz-chromium-profile-'));
let context;
try {
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1024, height: 800 },
  });
  context.setDefaultTimeout(5000);
  for (const part of [checkDemo, checkEscaping]) {
    try {
      await part(context);
    } catch (e) {
      check(false, `${part.name}: ${e.message.split('\n')[0]}`);
    }
  }
} finally {
  if (context) await context.close();
  rmSync(userDataDir, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
