// Opens the generated HTML application in headless Chromium, as a desk (1280 x 800), a phone
// (390 x 844) and a small phone (320 x 568), and checks it against the generated text: every
// screen either stands as the generator placed it (each button grown to 24 x 24 CSS px, 44 x
// 44 with the page option touch) or flows in the generator's order, with labels of 16 CSS px
// or more, no sideways scrolling, focus outlines outside the labels and nothing axe-core finds
// (WCAG 2.0 to 2.2 A and AA, best practices); 200 % zoom enlarges the labels, a text-spacing
// style cuts none off, reduced motion and forced colours keep the page whole. A button opens
// its child screen, the next-page control the continuation screen, a hot key works, the arrow
// keys move the focus; every screen is an entry of the browser's history; the search finds
// items by name; a kiosk left alone goes back to its start screen; pictures are drawn with the
// colours of their files and documents show their text (UTF-8 as UTF-8); the page's
// Content-Security-Policy allows its own script and style and blocks nothing; record texts
// full of markup stay text; the first screen is shown while the pictures are still coming in,
// and each is shown once it comes. Saves screenshots of the first screen at the three sizes
// beside DEMODIR.
//   node html_demo_test.mjs BINDIR DEMODIR
import { chromium } from 'playwright-core';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import {
  accessSync, constants, copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync,
  symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  asPage, asShown, childScreen, documentShown, isButton, itemBox, readApplication,
} from './application_text.mjs';
import { check, tally } from './checks.mjs';
import {
  CAFE_TEXT, STORE_SPECIAL, writeFixture,
} from './fixture_project.mjs';
import { readPpm } from './pcx_files.mjs';
import { applyTextSpacing, describe, screenFigures, settle, summary } from './page_figures.mjs';
import { writeProject } from './project_files.mjs';
import {
  checkAxe, checkDocuments, checkFocusOutlines, checkLabels, checkPictures, checkScreen,
  checkTargets, focused, follow, openPage, screenName, shownScreen, violations, visited,
  waitForScreen, ways,
} from './screen_checks.mjs';

const [bindirArg, demoDirArg] = process.argv.slice(2);
if (!bindirArg || !demoDirArg) {
  console.error('usage: node html_demo_test.mjs BINDIR DEMODIR');
  process.exit(2);
}
const bindir = resolve(bindirArg);
const demoDir = resolve(demoDirArg);
const templateDir = fileURLToPath(new URL('../../templates/html/', import.meta.url));
const examplesDir = fileURLToPath(new URL('../../examples/', import.meta.url));

const SIZES = [
  { name: 'desk', width: 1280, height: 800, shot: 'screenshot.png' },
  { name: 'phone', width: 390, height: 844, shot: 'screenshot-phone.png' },
  { name: 'small phone', width: 320, height: 568, shot: 'screenshot-small.png' },
];
const DESK = SIZES[0];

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

async function newContext(browser, size, extra = {}) {
  const context = await browser.newContext({ viewport: { width: size.width, height: size.height },
    ...extra });
  context.setDefaultTimeout(5000);
  return context;
}

function reportProblems(what, problems) {
  for (const p of problems) check(false, `${what}: ${p}`);
  problems.length = 0;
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

const textLabel = (it) => asShown(it.data.label || it.data.name || it.data.wbs);

// Every screen of `routes` as a visitor meets it at one size: its items, pictures, documents,
// labels, buttons, focus outlines, what axe-core finds and what the policy blocks. Returns the
// figures of the screens (page_figures.mjs).
async function sweep(page, app, routes, what, opts) {
  const figures = [];
  let pictures = 0;
  let documents = 0;
  for (const [name, steps] of routes) {
    await follow(page, steps);
    await checkScreen(page, app, name, opts.label ?? textLabel, opts.target);
    if (opts.pictures) pictures += await checkPictures(page, app, name, opts.pictures, opts.captions);
    if (opts.documents) documents += await checkDocuments(page, app, name, opts.documents);
    await checkLabels(page, `${what} ${name}`);
    await checkTargets(page, `${what} ${name}`, opts.target);
    await checkFocusOutlines(page, `${what} ${name}`);
    await checkAxe(page, `${what} ${name}`);
    const blocked = await violations(page);
    check(blocked.length === 0, `${what} ${name}: the policy blocks nothing (${blocked.join(', ')})`);
    figures.push(summary(await screenFigures(page)));
  }
  return { figures, pictures, documents };
}

function printFigures(what, size, figures) {
  const lowest = (k) => Math.min(...figures.map((f) => f[k]).filter(Number.isFinite));
  const highest = (k) => Math.max(...figures.map((f) => f[k]).filter(Number.isFinite));
  console.log(`${what} at ${size.width} x ${size.height}: labels ${lowest('labelMin').toFixed(1)}`
    + `-${highest('labelMax').toFixed(1)} CSS px, smallest button ${lowest('targetW').toFixed(1)} x `
    + `${lowest('targetH').toFixed(1)} (header ${lowest('barW').toFixed(1)} x ${lowest('barH').toFixed(1)}), `
    + `${figures.reduce((n, f) => n + f.clipped, 0)} labels cut off, `
    + `${figures.some((f) => f.sideways) ? 'scrolls sideways' : 'no sideways scrolling'}, `
    + `the screen takes ${(lowest('stageUse') * 100).toFixed(0)}-${(highest('stageUse') * 100).toFixed(0)}% of the height`);
}

// The arrow keys on the first screen: Right and Left go along a row of buttons, Down and Up
// between rows, to the nearest button; the focus is always drawn.
async function checkArrowKeys(page, app) {
  await page.keyboard.press('Home');
  await waitForScreen(page, 'start_up');
  const shown = await shownScreen(page);
  const centre = (e) => ({ x: e.box.x + e.box.w / 2, y: e.box.y + e.box.h / 2 });
  const items = app.byName.get('start_up').items;
  const buttons = shown.items.filter((e) => isButton(items[e.index]));
  // Buttons of a row stand on its top line as the generator placed them (on the page they
  // may have grown around their centres).
  const top = (e) => Math.round(itemBox(items[e.index]).top * 1000);
  const rows = [...new Set(buttons.map(top))].sort((a, b) => b - a);
  const row = (y) => buttons.filter((e) => top(e) === y).sort((a, b) => centre(a).x - centre(b).x);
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

function sampleDocument(it) {
  return documentShown(readFileSync(join(examplesDir, asPage(it.data.path))));
}

// The demo application at the three sizes: every screen, with its pictures and documents; on
// the desk also a child screen, the continuation screens, a hot key and the arrow keys.
async function checkDemo(browser) {
  const file = join(demoDir, 'index.html');
  const app = readApplication(file);
  const start = app.byName.get('start_up');
  if (!check(start !== undefined, 'the demo has a start_up screen')) return;
  const routes = ways(app, start);
  for (const size of SIZES) {
    const context = await newContext(browser, size);
    const { page, problems } = await openPage(context, file);
    await checkScreen(page, app, 'start_up', textLabel);
    await page.screenshot({ path: join(dirname(demoDir), size.shot) });
    if (size === DESK) {
      check((await shownScreen(page)).mode === 'stage', 'on a desk the sample\'s start screen is on the stage');
      await checkDeskNavigation(page, app, routes);
    } else {
      check((await shownScreen(page)).mode === 'flow', `on a ${size.name} the sample's start screen flows`);
    }
    const r = await sweep(page, app, routes, `demo at ${size.width} x ${size.height}`,
      { target: 24, pictures: samplePicture, documents: sampleDocument });
    check(routes.size >= 3, `at least three screens can be reached (${routes.size})`);
    check(r.pictures >= 10, `the sample's pictures are drawn (${r.pictures})`);
    check(r.documents >= 3, `the sample's documents are shown (${r.documents})`);
    printFigures('sample', size, r.figures);
    reportProblems(`demo page at ${size.width} x ${size.height}`, problems);
    await context.close();
  }
  console.log(`demo: ${app.screens.length} screens; shown: ${[...visited].join(', ')}`);
  console.log(`screenshots of start_up: ${SIZES.map((s) => join(dirname(demoDir), s.shot)).join(', ')}`);
}

async function checkDeskNavigation(page, app, routes) {
  await checkArrowKeys(page, app);
  const start = app.byName.get('start_up');
  const child = start.items.find((it) => isButton(it) && childScreen(app, it));
  if (check(child !== undefined, 'a button of start_up opens a child screen')) {
    const target = childScreen(app, child);
    await page.click(`#stage [data-item="${child.index}"]`);
    await waitForScreen(page, asPage(target.name));
    await checkScreen(page, app, target.name, textLabel);
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'start_up');
    check(await screenName(page) === 'start_up', 'Escape goes back to start_up');
    check(Number((await focused(page)).item) === child.index,
      'back on start_up, the focus is on the button that opened the screen');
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
    check(await screenName(page) === asPage(paged.name),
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
    check(await screenName(page) === asPage(hot.target.name),
      `hot key ${hot.key} on ${hot.screen.name} opens ${hot.target.name}`);
  }
  // A window made narrow: the shown screen flows, with the focus where it was; made wide
  // again, it stands on the stage.
  await follow(page, routes.get('PNL_1'));
  await page.keyboard.press('ArrowRight');
  const before = await focused(page);
  for (const size of [SIZES[1], DESK]) {
    await page.setViewportSize({ width: size.width, height: size.height });
    await settle(page);
    const shown = await shownScreen(page);
    check(shown.mode === (size === DESK ? 'stage' : 'flow'),
      `PNL_1 at ${size.width} x ${size.height} after a resize: ${shown.mode}`);
    check((await focused(page)).item === before.item, `the focus stays on item ${before.item}`);
    await checkScreen(page, app, 'PNL_1', textLabel);
  }
}

// Screens of the sample and the fixture whose labels the zoom and the text spacing are
// checked on: items of every kind, flowing or on the stage.
const SAMPLE_SCREENS = ['start_up', 'PNL_1', 'PNL_2', 'PNL_4', 'PNL_42'];
const FIXTURE_SCREENS = ['start_up', 'PNL_Y', 'PNL_Y1'];

async function labelFigures(browser, file, app, names, size, extra, spacing) {
  const context = await newContext(browser, size, extra);
  const { page, problems } = await openPage(context, file);
  const routes = ways(app, app.byName.get('start_up'));
  const out = new Map();
  for (const name of names) {
    await follow(page, routes.get(name));
    if (spacing) await applyTextSpacing(page);
    out.set(name, summary(await screenFigures(page)));
    if (spacing) {
      // The style stays with the page: the next screen is shown under it too.
      await checkTargets(page, `${name} with text spacing at ${size.width} x ${size.height}`, 24);
    }
  }
  reportProblems(`page at ${size.width} x ${size.height}`, problems);
  await context.close();
  return out;
}

// 200 % zoom: the page at half the CSS pixels on twice the device pixels, as the browser
// zooms. The labels are compared in device pixels.
async function checkZoom(browser, what, file, app, names) {
  const at100 = await labelFigures(browser, file, app, names, DESK);
  const at200 = await labelFigures(browser, file, app, names,
    { width: DESK.width / 2, height: DESK.height / 2 }, { deviceScaleFactor: 2 });
  for (const name of names) {
    const ratio = (2 * at200.get(name).labelMin) / at100.get(name).labelMin;
    check(ratio >= 1.8, `${what} ${name}: at 200 % zoom the smallest label is ${ratio.toFixed(2)} `
      + 'times its size at 100 %');
    console.log(`${what} ${name}: 200 % zoom: the smallest label is ${ratio.toFixed(2)} times its size at 100 %`
      + ` (${at100.get(name).labelMin.toFixed(1)} px, then ${at200.get(name).labelMin.toFixed(1)} CSS px)`);
  }
}

// The WCAG 1.4.12 text spacing at every size: no label is cut off, nothing scrolls sideways.
async function checkTextSpacing(browser, what, file, app, names) {
  for (const size of SIZES) {
    const figures = await labelFigures(browser, file, app, names, size, {}, true);
    for (const [name, f] of figures) {
      check(f.clipped === 0 && !f.sideways, `${what} ${name} at ${size.width} x ${size.height} with `
        + `text spacing: ${describe(f)}`);
    }
    console.log(`${what} at ${size.width} x ${size.height} with text spacing: `
      + `${[...figures.values()].reduce((n, f) => n + f.clipped, 0)} of `
      + `${[...figures.values()].reduce((n, f) => n + f.labels, 0)} labels cut off`);
  }
}

// Reduced motion: nothing moves. Forced colours: every button keeps a frame, the focus stays
// drawn, the labels and pictures stay.
async function checkMedia(browser, file, app) {
  const context = await newContext(browser, DESK);
  const { page, problems } = await openPage(context, file);
  const routes = ways(app, app.byName.get('start_up'));
  await page.emulateMedia({ reducedMotion: 'reduce' });
  for (const name of ['start_up', 'PNL_1']) {
    await follow(page, routes.get(name));
    await page.keyboard.press('/');
    await page.keyboard.press('Escape');
    const moving = await page.evaluate(() => {
      const out = document.getAnimations().map((a) => String(a.animationName ?? a.id ?? 'animation'));
      for (const el of document.querySelectorAll('body *')) {
        const s = getComputedStyle(el);
        const long = (v) => v.split(',').some((d) => parseFloat(d) > 0);
        if (long(s.transitionDuration) || long(s.animationDuration)) out.push(el.id || el.className);
      }
      return out;
    });
    check(moving.length === 0, `${name} with reduced motion: nothing moves (${moving.join(', ')})`);
  }
  await page.emulateMedia({ reducedMotion: null, forcedColors: 'active' });
  for (const name of ['start_up', 'PNL_1', 'PNL_4']) {
    await follow(page, routes.get(name));
    await page.keyboard.press('Shift');
    const faults = await page.evaluate(() => {
      const out = [];
      for (const b of document.querySelectorAll('#stage button')) {
        const s = getComputedStyle(b);
        if (s.borderTopStyle === 'none' || parseFloat(s.borderTopWidth) < 1) out.push(`"${b.textContent}" has no frame`);
        b.focus();
        const f = getComputedStyle(b);
        if (f.outlineStyle === 'none' || parseFloat(f.outlineWidth) < 2) out.push(`"${b.textContent}" has no focus outline`);
        const label = b.querySelector('.label');
        if (label && getComputedStyle(label).color === getComputedStyle(label.closest('.named') ?? b).backgroundColor) {
          out.push(`"${b.textContent}" has its label in its background's colour`);
        }
        const img = b.querySelector('img');
        if (img && (img.getBoundingClientRect().width === 0 || !img.complete)) out.push(`"${b.textContent}" lost its picture`);
      }
      return out;
    });
    for (const f of faults) check(false, `${name} in forced colours: ${f}`);
    check(await page.evaluate(() => matchMedia('(forced-colors: active)').matches),
      `${name} is shown in forced colours`);
  }
  reportProblems('media page', problems);
  await context.close();
}

// History: every screen an entry with a fragment that names it; Back and Forward, a reload and
// a link with a fragment; a fragment that names no screen; Escape and Home.
async function checkHistory(browser, file, app) {
  const context = await newContext(browser, DESK);
  const { page, problems } = await openPage(context, file);
  const hash = () => page.evaluate(() => location.hash);
  check(await hash() === '#start_up', `the start screen has its fragment (${await hash()})`);
  check(await page.evaluate(() => document.getElementById('back').disabled), 'Back is off on the first screen');
  await page.click('#stage [data-wbs="1"]');
  await waitForScreen(page, 'PNL_1');
  check(await hash() === '#PNL_1', `PNL_1 has its fragment (${await hash()})`);
  await page.click('#stage .next');
  await waitForScreen(page, 'PNM_1');
  check(await hash() === '#PNM_1', `PNM_1 has its fragment (${await hash()})`);
  check(await page.textContent('#where') === 'Start > Ships > Next page', 'the header says where PNM_1 stands');
  await page.goBack();
  await waitForScreen(page, 'PNL_1');
  check(await screenName(page) === 'PNL_1', 'the browser\'s Back goes from PNM_1 to PNL_1');
  check((await focused(page)).next, 'back on PNL_1, the focus is on its next-page control');
  await page.goBack();
  await waitForScreen(page, 'start_up');
  check(await screenName(page) === 'start_up', 'Back again goes to start_up');
  await page.goForward();
  await waitForScreen(page, 'PNL_1');
  check(await screenName(page) === 'PNL_1', 'Forward goes to PNL_1 again');
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  check(await screenName(page) === 'PNL_1' && await page.textContent('#where') === 'Start > Ships',
    'a reload shows PNL_1 where it stands');
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'start_up');
  check(await screenName(page) === 'start_up', 'Escape after the reload goes back to start_up');

  // Home from a screen three deep: the start screen, with nothing to go back to.
  await page.click('#stage [data-wbs="4"]');
  await waitForScreen(page, 'PNL_4');
  await page.click('#stage [data-wbs="42"]');
  await waitForScreen(page, 'PNL_42');
  await page.keyboard.press('Home');
  await waitForScreen(page, 'start_up');
  check(await screenName(page) === 'start_up' && await hash() === '#start_up', 'Home goes to start_up');
  check(await page.evaluate(() => document.getElementById('back').disabled), 'after Home, Back is off');
  reportProblems('history page', problems);

  // A link to a screen opens it; its Back button goes to the screen it is opened from.
  const linked = await openPage(context, file, '#PNL_42');
  check(await screenName(linked.page) === 'PNL_42', 'a link with #PNL_42 opens PNL_42');
  check(await linked.page.textContent('#where') === 'Start > Visit > Tickets', 'and says where it stands');
  check(await linked.page.title() === 'Visit > Tickets \u2013 sample', `its title names it (${await linked.page.title()})`);
  await linked.page.click('#back');
  await waitForScreen(linked.page, 'PNL_4');
  check(await screenName(linked.page) === 'PNL_4', 'Back on a linked screen goes to the screen it is opened from');
  reportProblems('linked page', linked.problems);
  await linked.page.close();

  const unknown = await openPage(context, file, '#PNL_nothing%20here');
  check(await screenName(unknown.page) === 'start_up', 'a fragment that names no screen opens start_up');
  check(await unknown.page.textContent('#status')
    === 'There is no screen \u201CPNL_nothing here\u201D; this is the start screen.',
  `with a notice (${await unknown.page.textContent('#status')})`);
  check(await unknown.page.evaluate(() => location.hash) === '#start_up', 'and the fragment of start_up');
  reportProblems('unknown-fragment page', unknown.problems);
  await context.close();
}

// The search: "/" or the Search button; small and capital letters and accents alike; each
// result says where the item stands; Enter or a click opens its screen with the focus on it;
// no match says so.
async function checkSearch(browser, what, file, app, cases) {
  for (const size of [DESK, SIZES[2]]) {
    const context = await newContext(browser, size);
    const { page, problems } = await openPage(context, file);
    for (const [i, c] of cases.entries()) {
      if (i % 2 === 0) {
        await page.keyboard.press('/');
      } else {
        await page.click('#find');
      }
      check(await page.evaluate(() => document.activeElement.id) === 'query',
        `${what}: ${i % 2 === 0 ? '/' : 'the Search button'} opens the search with the focus in its field`);
      await page.fill('#query', c.query);
      const got = await page.evaluate(() => ({
        found: document.getElementById('found').textContent,
        results: [...document.querySelectorAll('#results button')].map((b) => ({
          name: b.querySelector('.name').textContent, place: b.querySelector('.place').textContent })),
      }));
      check(got.found === c.found, `${what}: "${c.query}" says "${got.found}", not "${c.found}"`);
      if (c.results !== undefined) {
        check(got.results.length === c.results, `${what}: "${c.query}" finds ${got.results.length} items, not ${c.results}`);
      }
      if (!c.open) {
        if (c.results === 0) check(got.results.length === 0, `${what}: "${c.query}" finds nothing`);
        await page.keyboard.press('Escape');
        check(await page.isHidden('#search'), `${what}: Escape closes the search`);
        continue;
      }
      const hit = got.results.find((r) => r.name === c.open.name);
      if (!check(hit !== undefined, `${what}: "${c.query}" finds ${c.open.name}`)) continue;
      check(hit.place === c.open.place, `${what}: ${c.open.name} stands at "${hit.place}", not "${c.open.place}"`);
      if (i === 0) await checkAxe(page, `${what} search results`);
      if (i % 2 === 0) {
        // Enter opens the first result; the arrow keys go down the list to others.
        for (let n = 0; n < (c.open.down ?? 0); n++) await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
      } else {
        await page.click(`#results button:has-text("${c.open.name}")`);
      }
      await waitForScreen(page, c.open.screen);
      check(await screenName(page) === c.open.screen, `${what}: ${c.open.name} opens ${c.open.screen}`);
      check((await focused(page)).wbs === c.open.wbs, `${what}: with the focus on ${c.open.name}`);
      check(await page.isHidden('#search'), `${what}: the search is closed`);
    }
    await checkTargets(page, `${what} search`, 24);
    reportProblems(`${what} search page`, problems);
    await context.close();
  }
}

// The screen of the application text that holds the button of `wbs`, reached first.
function screenHolding(app, wbs) {
  for (const name of ways(app, app.byName.get('start_up')).keys()) {
    if (app.byName.get(name).items.some((it) => isButton(it) && it.data.wbs === wbs)) return name;
  }
  return null;
}

// Where a screen stands, read from the application text: the labels of the way there.
function placeOf(app, name) {
  const steps = ways(app, app.byName.get('start_up')).get(name);
  return ['Start', ...steps.map((s) => {
    const from = app.byName.get(s.from);
    if (s.next) return from.data.nextlabel ? asShown(from.data.nextlabel) : 'Next page';
    return textLabel(from.items[s.item]);
  })].join(' > ');
}

function searchCases(app) {
  const store = (wbs) => {
    const screen = screenHolding(app, wbs);
    return { name: STORE_SPECIAL.get(wbs), wbs, screen, place: screen && placeOf(app, screen) };
  };
  return {
    fixture: [
      { query: 'OLF', found: '1 item found.', results: 1, open: store('Y3K') },
      { query: 'creme brulee', found: '1 item found.', results: 1,
        open: { ...store('Y7C'), place: 'Start > Store > Shelf 7' } },
      { query: 'jar 1-0', found: '9 items found.', results: 9,
        open: { name: 'Jar 1-02', wbs: 'Y12', screen: 'PNL_Y1', place: 'Start > Store > Shelf 1', down: 2 } },
      { query: 'Zebra crossing', found: 'No item is named like \u201CZebra crossing\u201D.', results: 0 },
    ],
    sample: [
      { query: 'cacilie', found: '1 item found.', results: 1,
        open: { name: 'C\u00e4cilie', wbs: '13', screen: 'PNL_1', place: 'Start > Ships' } },
      { query: 'OF THE HARBOUR', found: '2 items found.', results: 2,
        open: { name: 'History (History of the harbour)', wbs: '3', screen: 'start_up', place: 'Start' } },
    ],
  };
}

// The idle reset of a kiosk, on Playwright's clock.
async function checkIdle(browser, dir, kiosk) {
  const context = await newContext(browser, DESK);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  // The clock stands still but for what the test lets pass.
  await page.clock.install({ time: new Date('2030-01-01T09:00:00') });
  await page.clock.pauseAt(new Date('2030-01-01T09:00:01'));
  await page.goto(`file://${kiosk.file}`);
  await page.waitForSelector('body[data-ready]');
  const dialogOpen = () => page.evaluate(() => document.getElementById('idle').open);
  await page.clock.runFor(40_000);
  check(!await dialogOpen(), 'idle: a page at rest on its start screen asks nothing');
  await page.click('#stage [data-wbs="Y"]');
  await waitForScreen(page, 'PNL_Y');
  await page.clock.runFor(29_000);
  check(!await dialogOpen(), 'idle: 29 s after a click nothing happens');
  await page.clock.runFor(1_500);
  const asked = await page.evaluate(() => {
    const d = document.getElementById('idle');
    return { open: d.open, role: d.getAttribute('role'), modal: d.matches(':modal'),
      focus: document.activeElement.id, text: document.getElementById('idle-text').textContent,
      name: document.getElementById('idle-title').textContent };
  });
  check(asked.open && asked.role === 'alertdialog' && asked.modal, 'idle: after 30 s a modal alert dialog opens');
  check(asked.focus === 'stay', `idle: the focus is on Continue (${asked.focus})`);
  check(/ 30 seconds\./.test(asked.text), `idle: it counts down 30 seconds ("${asked.text}")`);
  // axe-core waits on timers of its own: the clock runs while it looks.
  await page.clock.resume();
  await checkAxe(page, 'idle dialog');
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 10));
  const left = () => page.textContent('#idle-text').then((t) => Number(/ (\d+) seconds?\./.exec(t)?.[1]));
  const before = await left();
  await page.clock.runFor(10_000);
  check(await left() === before - 10, `idle: 10 s later 10 seconds fewer are left (${before}, then ${await left()})`);
  await page.keyboard.press('Escape');
  check(!await dialogOpen() && await screenName(page) === 'PNL_Y',
    'idle: a key closes the dialog and keeps the screen (Escape does not go back)');
  await page.clock.runFor(30_500);
  check(await dialogOpen(), 'idle: left alone again, the dialog opens again');
  // A click where the dialog's backdrop covers a button of the screen.
  const under = await page.evaluate(() => {
    const r = document.querySelector('#stage [data-wbs="Y1"]').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.click(under.x, under.y);
  await page.clock.runFor(100);
  check(!await dialogOpen() && await screenName(page) === 'PNL_Y',
    'idle: a click closes it and keeps the screen (the button under it does nothing)');
  await page.mouse.click(under.x, under.y);
  await waitForScreen(page, 'PNL_Y1');
  check(await screenName(page) === 'PNL_Y1', 'idle: the next click works as ever');

  // Left alone to the end: the page is read anew, as it was built meanwhile.
  await page.clock.runFor(30_500);
  check(await dialogOpen(), 'idle: the dialog opens a third time');
  kiosk.rebuild('Rebuilt kiosk');
  await page.clock.runFor(29_000);
  check(await dialogOpen(), 'idle: 29 s into the countdown the dialog is still open');
  await Promise.all([page.waitForEvent('load'), page.clock.runFor(2_000).catch(() => {})]);
  await page.waitForSelector('body[data-ready]');
  check(await screenName(page) === 'start_up' && await page.evaluate(() => location.hash) === '#start_up',
    'idle: at the end the page shows its start screen');
  check(await page.title() === 'Rebuilt kiosk', `idle: the page was read anew from its file (${await page.title()})`);
  await page.goBack();
  await page.waitForSelector('body[data-ready]');
  await page.waitForTimeout(200);
  check(await screenName(page) === 'start_up', 'idle: Back does not bring back the last visitor\'s screen');
  await page.goForward();
  await page.waitForSelector('body[data-ready]');
  check(await screenName(page) === 'start_up', 'idle: nor does Forward after it');
  reportProblems('idle page', problems);
  await context.close();
}

// The page's policy: default-src 'none', its script and style by the SHA-256 of their text,
// pictures from data: only, nothing unsafe.
async function checkPolicy(browser, file) {
  const context = await newContext(browser, DESK);
  const { page, problems } = await openPage(context, file);
  const got = await page.evaluate(() => ({
    policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? null,
    scripts: [...document.scripts].map((s) => s.textContent),
    styles: [...document.querySelectorAll('style')].map((s) => s.textContent),
    first: document.head.firstElementChild.outerHTML,
  }));
  if (!check(got.policy !== null, 'the page has a Content-Security-Policy')) return;
  const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
  const directives = new Map(got.policy.split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  check(directives.get('default-src')?.join(' ') === "'none'", `default-src 'none' (${got.policy})`);
  check(directives.get('script-src')?.join(' ') === got.scripts.map(hash).join(' '), 'script-src allows the script by its hash');
  check(directives.get('style-src')?.join(' ') === got.styles.map(hash).join(' '), 'style-src allows the style by its hash');
  check(directives.get('img-src')?.join(' ') === 'data:', 'img-src allows data: only');
  check(!/unsafe/.test(got.policy), 'nothing unsafe is allowed');
  check(/charset/.test(got.first), 'the charset is still declared first');
  // What the policy would block: a style attribute and an image from a file.
  await page.evaluate(() => {
    document.body.setAttribute('style', 'color: red');
    const img = new Image();
    img.src = 'file:///nothing.png';
  });
  await page.waitForTimeout(100);
  const blocked = await violations(page);
  check(blocked.some((v) => v.startsWith('style-src')) && blocked.some((v) => v.startsWith('img-src')),
    `the policy is in force (it blocked ${blocked.join(', ')})`);
  problems.length = 0;
  await context.close();
}

// The page options: a title and language of their own, buttons for fingers, pictures
// without captions.
async function checkOptions(browser, kiosk, app) {
  for (const size of [DESK, SIZES[1]]) {
    const context = await newContext(browser, size);
    const { page, problems } = await openPage(context, kiosk.file);
    const routes = ways(app, app.byName.get('start_up'));
    const got = await page.evaluate(() => ({ title: document.title, lang: document.documentElement.lang,
      own: document.getElementById('back').lang }));
    check(got.title === 'Caf\u00e9 <kiosk> & more', `the page's title is the option's (${got.title})`);
    check(got.lang === 'de' && got.own === 'en', `the records' language is de, the page's own words en (${got.lang}, ${got.own})`);
    const names = ['start_up', 'PNL_Y', 'PNL_Y1', 'PNL_W'];
    const r = await sweep(page, app, new Map(names.map((n) => [n, routes.get(n)])), `kiosk at ${size.width}`,
      { target: 44, captions: false, pictures: (it) => kiosk.pictures.get(asPage(it.data.icon ?? it.data.path)) ?? null,
        label: (it) => asShown(it.data.label || it.data.name) });
    printFigures('fixture with touch', size, r.figures);
    reportProblems(`kiosk page at ${size.width}`, problems);
    await context.close();
  }
}

// The fixture at the three sizes, every screen: every PCX form drawn, the malformed ones
// labelled, the picture page, the documents (code page 437, UTF-8, not text), the store.
async function checkFixture(browser, fixture, app) {
  const routes = ways(app, app.byName.get('start_up'));
  const expect = (it) => fixture.pictures.get(asPage(it.role === 'icon' ? it.data.icon : it.data.path)) ?? null;
  const documents = (it) => documentShown(readFileSync(join(fixture.dir, asPage(it.data.path))));
  for (const size of SIZES) {
    const context = await newContext(browser, size);
    const { page, problems } = await openPage(context, fixture.file);
    const r = await sweep(page, app, routes, `fixture at ${size.width} x ${size.height}`,
      { target: 24, pictures: expect, documents, label: (it) => asShown(it.data.label || it.data.name) });
    check(r.pictures === fixture.forms.length + 1, `every PCX form and the view are drawn (${r.pictures})`);
    check(r.documents === 2, `the fixture's two text documents are shown (${r.documents})`);
    printFigures('fixture', size, r.figures);
    reportProblems(`fixture page at ${size.width} x ${size.height}`, problems);
    await context.close();
  }
  check(documentShown(readFileSync(join(fixture.dir, 'NOTES.TXT'))) === 'Tab     here\n        and\u00e9\u263a \u2588\nlast',
    'the test reads a document as code page 437 with tabs to every 8th column');
  check(documentShown(readFileSync(join(fixture.dir, 'CAFE.TXT'))).startsWith(
    'Caf\u00e9 opening hours \u2014 9\u201317\n\u00c4pfel   and pears\n\u263a       smile\n'),
  'the test reads a UTF-8 document as UTF-8 with tabs to every 8th character');
  check(CAFE_TEXT.includes('\u2014'), 'the UTF-8 document holds a character code page 437 lacks');
}

// The page shows its first screen while the rest of the file is still coming in: it is
// served with its lines up to the first picture at once and the rest only when the test lets
// it go. Until then a picture or document not there keeps its labelled box (never a broken
// image); once it comes it is shown, and the focus stays where it was.
async function checkArrival(browser, file, app) {
  const bytes = readFileSync(file);
  const text = bytes.toString('latin1');
  const cut = text.indexOf('\npicture=') + 1;
  if (!check(cut > 0, 'arrival: the demo page has picture lines')) return;
  const late = text.slice(cut);
  const names = (key) => new Set([...late.matchAll(new RegExp(`^${key}=(.*)\\r$`, 'gm'))].map((m) => m[1]));
  const pictures = names('picture');
  const documents = names('document');
  const needs = (s) => ({
    pictures: s.items.filter((it) => (it.role === 'icon' && pictures.has(it.data.icon)) ||
      (it.role === 'picture' && pictures.has(it.data.path))).length,
    documents: s.items.filter((it) => it.role === 'document' && documents.has(it.data.path)).length,
  });
  const first = (role, have) => app.screens.find((s) => s.items.some((it) => it.role === role && have.has(it.data.path)));
  const cases = [
    { what: 'the start screen', screen: app.byName.get('start_up'), move: 'ArrowRight' },
    { what: 'a picture screen', screen: first('picture', pictures) },
    { what: 'a document screen', screen: first('document', documents) },
  ];
  let release = () => {};
  const server = createServer((req, res) => {
    if (!req.url.startsWith('/index.html')) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=windows-1252' });
    res.write(bytes.subarray(0, cut));
    release = () => res.end(bytes.subarray(cut));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const shown = () => {
    const imgs = [...document.querySelectorAll('#stage img')];
    return { loading: document.readyState === 'loading', screen: document.getElementById('stage').dataset.screen,
      imgs: imgs.length, drawn: imgs.filter((i) => i.complete && i.naturalWidth > 0).length,
      broken: imgs.filter((i) => i.complete && i.naturalWidth === 0).length,
      boxes: document.querySelectorAll('#stage .pic, #stage .panel .path').length,
      docs: [...document.querySelectorAll('#stage .doc')].filter((d) => d.textContent !== '').length,
      focus: document.activeElement?.closest('[data-item]')?.dataset.item };
  };
  try {
    for (const c of cases) {
      if (!check(c.screen !== undefined, `arrival: the demo has ${c.what}`)) continue;
      const want = needs(c.screen);
      if (!check(want.pictures + want.documents > 0, `arrival: ${c.what} shows a picture or document`)) continue;
      const context = await newContext(browser, DESK);
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      page.on('console', (m) => {
        if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
      });
      const fragment = c.screen.name === 'start_up' ? '' : `#${encodeURIComponent(asPage(c.screen.name))}`;
      await page.goto(url + fragment, { waitUntil: 'commit' });
      await page.waitForFunction(() => document.body?.dataset.ready === '1');
      if (c.move) await page.keyboard.press(c.move);
      const before = await page.evaluate(shown);
      check(before.loading, `arrival: ${c.what} is shown before the rest of the page has come`);
      check(before.screen === asPage(c.screen.name), `arrival: the screen shown is ${c.screen.name} (${before.screen})`);
      check(before.imgs === 0 && before.docs === 0 && before.boxes >= want.pictures + want.documents,
        `arrival: ${c.what} keeps labelled boxes for what has not come (${JSON.stringify(before)})`);
      release();
      await page.waitForFunction((n) => document.readyState === 'complete' &&
        [...document.querySelectorAll('#stage img')].filter((i) => i.complete && i.naturalWidth > 0).length === n,
      want.pictures, { timeout: 10000 }).catch(() => {});
      const after = await page.evaluate(shown);
      check(after.drawn === want.pictures && after.broken === 0 && after.docs === want.documents,
        `arrival: ${c.what} shows its ${want.pictures} picture(s) and ${want.documents} document(s) once they come (${JSON.stringify(after)})`);
      check(after.focus === before.focus, `arrival: the focus stays on item ${before.focus} (${after.focus})`);
      reportProblems(`arrival of ${c.what}`, problems);
      await context.close();
    }
  } finally {
    release();
    server.close();
  }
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

async function checkEscaping(browser) {
  const dir = mkdtempSync(join(tmpdir(), 'qz-html-escape-'));
  const context = await newContext(browser, DESK);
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
    // A search for a record text full of markup finds it and shows it as text.
    await page.keyboard.press('/');
    await page.fill('#query', '<img src');
    check(await page.textContent('#results .name') === HOSTILE_SHOWN.get('1'),
      'the search shows a record text full of markup as text');
    check(await page.evaluate(() => document.querySelectorAll('#results img').length) === 0,
      'no search result became an element');
    reportProblems('escape page', problems);
  } finally {
    await context.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

function buildFixture(dir, name, description) {
  writeFileSync(join(dir, name), JSON.stringify(description));
  const out = join(dir, name.replace(/\.json$/, ''));
  try {
    execFileSync(join(bindir, 'projectfile'), ['build', name, out], { cwd: dir, stdio: 'pipe' });
  } catch (e) {
    check(false, `projectfile build of ${name}: status ${e.status}: ${e.stderr}`);
    return null;
  }
  return join(out, 'index.html');
}

const executablePath = onPath('chromium');
if (!executablePath) {
  console.log('FAILED: chromium is not on PATH (tools/setup.sh --browser installs it)');
  process.exit(1);
}
let browser;
const dir = mkdtempSync(join(tmpdir(), 'qz-html-fixture-'));
try {
  // A browser of its own with a fresh profile (axe-core needs a context made by newContext).
  browser = await chromium.launch({
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const demoFile = join(demoDir, 'index.html');
  const demoApp = readApplication(demoFile);
  const written = writeFixture(dir);
  const description = JSON.parse(readFileSync(join(dir, written.description), 'utf8'));
  const fixtureFile = buildFixture(dir, 'pictures.json', description);
  const kioskPage = { title: 'Caf\u00e9 <kiosk> & more', lang: 'de', touch: true, icon_labels: false };
  const kioskFile = buildFixture(dir, 'kiosk.json', { ...description, page: kioskPage });
  const idleFile = buildFixture(dir, 'idle.json', { ...description, page: { idle_seconds: 30 } });
  const fixtureApp = fixtureFile && readApplication(fixtureFile);
  const fixture = { ...written, dir, file: fixtureFile };
  const searches = fixtureApp && searchCases(fixtureApp);
  const parts = [
    ['demo', () => checkDemo(browser)],
    ['fixture', () => checkFixture(browser, fixture, fixtureApp)],
    ['zoom', async () => {
      await checkZoom(browser, 'sample', demoFile, demoApp, SAMPLE_SCREENS);
      await checkZoom(browser, 'fixture', fixtureFile, fixtureApp, FIXTURE_SCREENS);
    }],
    ['text spacing', async () => {
      await checkTextSpacing(browser, 'sample', demoFile, demoApp, SAMPLE_SCREENS);
      await checkTextSpacing(browser, 'fixture', fixtureFile, fixtureApp, FIXTURE_SCREENS);
    }],
    ['media', () => checkMedia(browser, demoFile, demoApp)],
    ['history', () => checkHistory(browser, demoFile, demoApp)],
    ['search', async () => {
      await checkSearch(browser, 'fixture', fixtureFile, fixtureApp, searches.fixture);
      await checkSearch(browser, 'sample', demoFile, demoApp, searches.sample);
    }],
    ['idle', () => checkIdle(browser, dir, {
      file: idleFile,
      rebuild: (title) => buildFixture(dir, 'idle.json', { ...description, page: { idle_seconds: 30, title } }),
    })],
    ['policy', () => checkPolicy(browser, demoFile)],
    ['options', () => checkOptions(browser, { file: kioskFile, pictures: written.pictures }, readApplication(kioskFile))],
    ['escaping', () => checkEscaping(browser)],
    ['arrival', () => checkArrival(browser, demoFile, demoApp)],
  ];
  for (const [name, part] of parts) {
    try {
      await part();
    } catch (e) {
      check(false, `${name}: ${e.message.split('\n')[0]}`);
    }
  }
} finally {
  if (browser) await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
console.log(`${tally.passed} passed, ${tally.failed} failed`);
process.exit(tally.failed === 0 ? 0 : 1);
