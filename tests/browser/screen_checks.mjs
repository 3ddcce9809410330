// Checks of the screen the page shows against the generated text: where its items stand (on
// the stage, grown to the smallest button size; or flowing in the generator's order), their
// labels, pictures and documents, the size of buttons and labels, and what axe-core finds.
import AxeBuilder from '@axe-core/playwright';
import { pathToFileURL } from 'node:url';
import { check } from './checks.mjs';
import { asPage, asShown, childScreen, isButton, itemBox, nextBox } from './application_text.mjs';

export const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

// Opens a page and collects what must not happen: script errors, console errors, dialogs of
// the browser, requests that leave file://, and Content-Security-Policy violations.
export async function openPage(context, file, fragment = '') {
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
  await page.addInitScript(() => {
    window.qzViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.qzViolations.push(`${e.effectiveDirective} ${e.blockedURI}`);
    });
  });
  await page.goto(pathToFileURL(file).href + fragment);
  await page.waitForSelector('body[data-ready]', { timeout: 10000 });
  return { page, problems };
}

export async function violations(page) {
  return page.evaluate(() => window.qzViolations ?? ['the violation listener is missing']);
}

// Every element of the shown screen with its box, relative to the stage.
export async function shownScreen(page) {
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
      mode: stage.className,
      width: s.width,
      height: s.height,
      window: { w: innerWidth, h: innerHeight },
      items: [...stage.querySelectorAll('[data-item]')].map((el) => {
        const img = el.querySelector('img');
        const label = el.querySelector('.label, .title');
        return {
          index: Number(el.dataset.item),
          wbs: el.dataset.wbs,
          label: label ? label.textContent : img ? img.alt : el.textContent,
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

// The generator's box made at least `t` wide and high: it holds the generator's box.
function grownBox(shown, gen, t) {
  const w = Math.max(gen.w, t);
  const h = Math.max(gen.h, t);
  return Math.abs(shown.w - w) <= 1 && Math.abs(shown.h - h) <= 1 && shown.x <= gen.x + 1
    && shown.x + shown.w >= gen.x + gen.w - 1 && shown.y <= gen.y + 1
    && shown.y + shown.h >= gen.y + gen.h - 1 && shown.x >= -1 && shown.y >= -1;
}

export function fmt(b) {
  return `(${b.x.toFixed(1)}, ${b.y.toFixed(1)}, ${b.w.toFixed(1)} x ${b.h.toFixed(1)})`;
}

// Checks that the page shows screen `name` with every item of the generated text: on the
// stage at the generator's box (a button grown to at least `t` square), or flowing in the
// generator's order.
export const visited = new Set();

export async function checkScreen(page, app, name, expectLabel, t = 24) {
  visited.add(name);
  const shown = await shownScreen(page);
  if (!check(shown.name === asPage(name),
    `the page shows screen ${asPage(name)} (it shows ${shown.name})`)) {
    return shown;
  }
  const where = `screen ${name} (${shown.window.w} x ${shown.window.h}, ${shown.mode})`;
  const screen = app.byName.get(name);
  const drawn = screen.items.filter((it) => isButton(it) || it.role === 'picture'
    || it.role === 'document');
  check(drawn.length > 0, `${where} has items`);
  check(shown.items.length === drawn.length,
    `${where}: ${drawn.length} items in the text, ${shown.items.length} on the page`);
  check(shown.mode === 'stage' || shown.mode === 'flow', `${where} is on the stage or flows`);
  if (shown.mode === 'stage') {
    check(shown.width <= shown.window.w && shown.height <= shown.window.h,
      `${where}: the stage fits the window`);
  }
  for (const it of drawn) {
    const el = shown.items.find((e) => e.index === it.index);
    if (!check(el !== undefined, `${where}: item ${it.index} (${it.data.wbs}) is shown`)) continue;
    if (shown.mode === 'stage') {
      const want = pixels(itemBox(it), shown);
      const placed = isButton(it) ? grownBox(el.box, want, t) : sameBox(el.box, want);
      check(placed, `${where}: item ${it.index} (${it.data.wbs}) at ${fmt(el.box)}, generator `
        + `${fmt(want)}${isButton(it) ? `, at least ${t} square` : ''}`);
    }
    if (expectLabel) {
      const label = expectLabel(it);
      check(el.label === label, `${where}: item ${it.index} shows "${el.label}", not "${label}"`);
    }
  }
  if (shown.mode === 'flow') {
    // One after another as the generator wrote them: left to right, then down.
    const order = [...shown.items];
    if (shown.next) order.push({ index: Infinity, box: shown.next });
    for (let i = 1; i < order.length; i++) {
      const a = order[i - 1].box;
      const b = order[i].box;
      check(b.y > a.y + 1 || (Math.abs(b.y - a.y) <= 1 && b.x > a.x),
        `${where}: item ${order[i].index} follows item ${order[i - 1].index}`);
    }
  }
  if (screen.data.next !== undefined && app.byName.has(screen.data.next)) {
    if (check(shown.next !== null, `${where}: next-page control shown`) && shown.mode === 'stage') {
      const want = pixels(nextBox(screen), shown);
      check(grownBox(shown.next, want, t),
        `${where}: next-page control at ${fmt(shown.next)}, generator ${fmt(want)}`);
    }
  } else {
    check(shown.next === null, `${where}: no next-page control`);
  }
  return shown;
}

// The pictures of the shown screen: each is drawn with the colours of `expect(item)`
// ({ width, height, rgb }), at its size in pixels of the generator's screen scaled with the
// stage (or, flowing, at its size in CSS pixels, made smaller to fit), with its name in a
// caption (or as its alternative text when `captions` is false); when `expect` gives null, the
// item keeps its labelled box.
export async function checkPictures(page, app, name, expect, captions = true) {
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
      const stage = document.getElementById('stage');
      const s = stage.getBoundingClientRect();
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
      const caption = el.querySelector('.named');
      return { img: true, src: img.src.slice(0, 22), alt: img.alt, naturalWidth: img.naturalWidth,
        naturalHeight: img.naturalHeight, width: r.width, height: r.height,
        room: el.clientWidth - parseFloat(getComputedStyle(el).paddingLeft)
          - parseFloat(getComputedStyle(el).paddingRight),
        mode: stage.className, caption: caption ? caption.textContent : null,
        stageWidth: s.width, stageHeight: s.height, rgb: btoa(rgb) };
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
    const label = asShown(it.data.label || it.data.name || it.data.wbs);
    if (role === 'icon' && captions) {
      check(shown.caption === label && shown.alt === '',
        `${what}: caption "${shown.caption}" and no alternative text to say it twice ("${shown.alt}")`);
    } else {
      check(shown.alt === label && shown.caption === null, `${what}: alternative text "${shown.alt}"`);
    }
    check(shown.naturalWidth === want.width && shown.naturalHeight === want.height,
      `${what}: ${shown.naturalWidth} x ${shown.naturalHeight} pixels, file ${want.width} x ${want.height}`);
    if (shown.mode === 'stage') {
      const w = (want.width / settings.width) * shown.stageWidth;
      const h = (want.height / settings.height) * shown.stageHeight;
      check(Math.abs(shown.width - w) <= 1 && Math.abs(shown.height - h) <= 1,
        `${what}: drawn ${shown.width.toFixed(1)} x ${shown.height.toFixed(1)}, scaled size ${w.toFixed(1)} x ${h.toFixed(1)}`);
    } else {
      const w = Math.min(want.width, shown.room);
      check(Math.abs(shown.width - w) <= 1
        && Math.abs(shown.height - (w * want.height) / want.width) <= 1,
      `${what}: drawn ${shown.width.toFixed(1)} x ${shown.height.toFixed(1)} flowing, `
        + `${want.width} x ${want.height} pixels in ${shown.room} px`);
    }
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

// The document of the shown screen shows `expect(item)`, its text, or keeps its labelled box
// when that is null; a screen just opened has the focus on the text, and the keys scroll it.
export async function checkDocuments(page, app, name, expect, opened = true) {
  let shown = 0;
  for (const it of app.byName.get(name).items.filter((o) => o.role === 'document')) {
    const want = expect(it);
    const got = await page.evaluate((index) => {
      const el = document.querySelector(`#stage [data-item="${index}"]`);
      const doc = el?.querySelector('.doc');
      if (!doc) return { text: null, path: el?.querySelector('.path')?.textContent };
      return { text: doc.textContent, scrollable: getComputedStyle(doc).overflowY === 'auto',
        long: doc.scrollHeight > doc.clientHeight + 1, focused: document.activeElement === doc,
        focusable: doc.tabIndex === 0 };
    }, it.index);
    const what = `screen ${name}: document ${asPage(it.data.path)}`;
    if (want === null) {
      check(got.text === null && got.path === asShown(it.data.path), `${what} is not text and keeps its labelled box`);
      continue;
    }
    shown++;
    check(got.text === want, `${what} shows its text` + (got.text === want ? '' : `: "${String(got.text).slice(0, 80)}"`));
    check(got.scrollable && got.focusable, `${what} scrolls and takes the focus`);
    if (opened) check(got.focused, `${what} has the focus when its screen opens`);
    if (opened && got.long) {
      for (const key of ['ArrowDown', 'PageDown']) {
        const before = await page.evaluate(() => document.activeElement.scrollTop);
        await page.keyboard.press(key);
        const after = await page.waitForFunction((b) => document.activeElement.scrollTop > b
          && document.activeElement.scrollTop, before, { timeout: 2000 }).then(() => true, () => false);
        check(after, `${what}: ${key} scrolls the text at once`);
      }
      check(await page.evaluate(() => document.getElementById('stage').dataset.screen) === asPage(name),
        `${what}: the keys that scroll leave the screen as it is`);
    }
  }
  return shown;
}

// No label of the shown screen breaks inside a word (that fits its line), none is cut off,
// none is smaller than 16 CSS px.
export async function checkLabels(page, name) {
  const faults = await page.evaluate(() => {
    const out = [];
    for (const label of document.querySelectorAll('#stage .label')) {
      const text = label.textContent;
      const range = document.createRange();
      const walker = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
      const room = label.parentElement.clientWidth;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const m of node.data.matchAll(/\S+/g)) {
          range.setStart(node, m.index);
          range.setEnd(node, m.index + m[0].length);
          const rects = [...range.getClientRects()];
          const lines = new Set(rects.map((r) => Math.round(r.top)));
          const width = rects.reduce((sum, r) => sum + r.width, 0);
          if (lines.size > 1 && width <= room) out.push(`"${text}" breaks inside "${m[0]}"`);
        }
      }
      const button = label.closest('button');
      const b = button.getBoundingClientRect();
      const r = label.getBoundingClientRect();
      const inner = { left: b.left + button.clientLeft, top: b.top + button.clientTop };
      if (label.scrollWidth > label.clientWidth + 1 || r.left < inner.left - 0.5
        || r.right > inner.left + button.clientWidth + 0.5 || r.top < inner.top - 0.5
        || r.bottom > inner.top + button.clientHeight + 0.5) {
        out.push(`"${text}" is cut off by its button`);
      }
      const px = parseFloat(getComputedStyle(label).fontSize);
      if (px < 16 - 0.01) out.push(`"${text}" is ${px.toFixed(1)} CSS px`);
    }
    return out;
  });
  for (const f of faults) check(false, `screen ${name}: ${f}`);
}

// Every button the page shows is at least `t` CSS px square, and the page never scrolls
// sideways.
export async function checkTargets(page, name, t) {
  const got = await page.evaluate(() => {
    const small = [];
    for (const b of document.querySelectorAll('button')) {
      const r = b.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      small.push({ text: b.textContent.slice(0, 30), w: r.width, h: r.height });
    }
    const root = document.scrollingElement;
    return { buttons: small, sideways: root.scrollWidth > root.clientWidth };
  });
  for (const b of got.buttons) {
    check(b.w >= t - 0.5 && b.h >= t - 0.5,
      `screen ${name}: button "${b.text}" is ${b.w.toFixed(1)} x ${b.h.toFixed(1)}, at least ${t} wanted`);
  }
  check(!got.sideways, `screen ${name}: the page does not scroll sideways`);
}

// The focus outline of every button of the screen is drawn outside the button, so it never
// covers its label.
export async function checkFocusOutlines(page, name) {
  await page.keyboard.press('Shift');  // the focus is then drawn as for the keyboard
  const faults = await page.evaluate(() => {
    const out = [];
    const before = document.activeElement;
    for (const b of document.querySelectorAll('#stage button')) {
      b.focus({ preventScroll: true });
      const s = getComputedStyle(b);
      if (!b.matches(':focus-visible') || s.outlineStyle === 'none' || parseFloat(s.outlineWidth) < 2
        || parseFloat(s.outlineOffset) < 0) {
        out.push(`"${b.textContent}": outline ${s.outlineStyle} ${s.outlineWidth}, offset ${s.outlineOffset}`);
      }
    }
    if (before && before.focus) before.focus({ preventScroll: true });
    return out;
  });
  for (const f of faults) check(false, `screen ${name}: focus outline of ${f} is not drawn outside`);
}

// axe-core, with the WCAG 2.0, 2.1 and 2.2 A and AA rules and its best practices.
export async function checkAxe(page, name) {
  const result = await new AxeBuilder({ page }).withTags(AXE_TAGS).analyze();
  for (const v of result.violations) {
    check(false, `screen ${name}: axe ${v.id} (${v.impact}): ${v.nodes.length} nodes, first `
      + `${v.nodes[0]?.target.join(' ')}: ${v.help}`);
  }
  check(result.passes.length > 0, `screen ${name}: axe ran its rules`);
}

export async function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const style = getComputedStyle(el);
    return { item: el.dataset?.item, wbs: el.dataset?.wbs, next: el.classList.contains('next'),
      doc: el.classList.contains('doc'), outline: style.outlineStyle,
      outlineWidth: parseFloat(style.outlineWidth) };
  });
}

export async function waitForScreen(page, name) {
  try {
    await page.waitForFunction((n) => document.getElementById('stage')?.dataset.screen === n
      && document.body.dataset.ready === '1', name, { timeout: 5000 });
  } catch {
    // the checks report what is shown instead
  }
}

export async function screenName(page) {
  return page.evaluate(() => document.getElementById('stage').dataset.screen);
}

// The ways from the first screen to every screen: by a button to its child screen, or by the
// next-page control to the next page. Breadth first, so each way is a shortest one.
export function ways(app, start) {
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

// From the start screen (Home goes there) along the way, by clicks.
export async function follow(page, steps) {
  await page.keyboard.press('Home');
  await waitForScreen(page, 'start_up');
  for (const step of steps) {
    if (step.next) await page.click('#stage .next');
    else await page.click(`#stage [data-item="${step.item}"]`);
    await waitForScreen(page, asPage(step.to));
  }
}
