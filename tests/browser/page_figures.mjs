// Figures of the screen a page shows, as a visitor meets them: the size of its labels, of its
// buttons, whether the page scrolls sideways, how much of the window the screen takes, and
// which labels are cut off. They are read from the page's elements alone (#stage and its
// buttons and labels, #bar and its buttons), so the same figures can be taken of any version
// of the page.

// The WCAG 1.4.12 text spacing: line height 1.5, spacing of 0.12 em between letters and 0.16
// em between words, 2 em after paragraphs. A constructed style sheet, which the page's
// Content-Security-Policy allows as it allows every change made through the CSS object model.
export async function applyTextSpacing(page) {
  await page.evaluate(() => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync('* { line-height: 1.5 !important; letter-spacing: 0.12em !important; '
      + 'word-spacing: 0.16em !important; } p { margin-bottom: 2em !important; }');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  });
  await settle(page);
}

// Two frames, for what the page does when its sizes change.
export async function settle(page) {
  await page.evaluate(() => new Promise((done) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)));
  }));
}

export async function screenFigures(page) {
  return page.evaluate(() => {
    const stage = document.getElementById('stage');
    const visible = (el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    };
    // A label is cut off when its box reaches past its button's inner edges (the button hides
    // what overflows it) or its text past the label's own box.
    const clipped = (label) => {
      const button = label.closest('button');
      if (!button) return false;
      const b = button.getBoundingClientRect();
      const inner = {
        left: b.left + button.clientLeft, top: b.top + button.clientTop,
        right: b.left + button.clientLeft + button.clientWidth,
        bottom: b.top + button.clientTop + button.clientHeight,
      };
      const r = label.getBoundingClientRect();
      return r.left < inner.left - 0.5 || r.top < inner.top - 0.5 || r.right > inner.right + 0.5
        || r.bottom > inner.bottom + 0.5 || label.scrollWidth > label.clientWidth + 1
        || label.scrollHeight > label.clientHeight + 1;
    };
    const labels = [...stage.querySelectorAll('.label')].filter(visible);
    const buttons = [...stage.querySelectorAll('button')].filter(visible);
    const bar = [...document.querySelectorAll('#bar button')].filter(visible);
    const size = (els) => els.map((el) => {
      const r = el.getBoundingClientRect();
      return { w: r.width, h: r.height };
    });
    const s = stage.getBoundingClientRect();
    const root = document.scrollingElement;
    return {
      screen: stage.dataset.screen,
      viewport: { w: innerWidth, h: innerHeight },
      labels: labels.map((l) => ({ text: l.textContent, px: parseFloat(getComputedStyle(l).fontSize),
        clipped: clipped(l) })),
      buttons: size(buttons),
      bar: size(bar),
      sideways: root.scrollWidth > root.clientWidth + 0.5,
      // The part of the window's height the screen's content takes.
      stageUse: Math.min(s.bottom, innerHeight) - Math.max(s.top, 0) > 0
        ? (Math.min(s.bottom, innerHeight) - Math.max(s.top, 0)) / innerHeight : 0,
    };
  });
}

// The smallest and largest label, the smallest button and the number of labels cut off.
export function summary(f) {
  const px = f.labels.map((l) => l.px);
  const min = (a) => (a.length ? Math.min(...a) : NaN);
  return {
    labelMin: min(px),
    labelMax: px.length ? Math.max(...px) : NaN,
    targetW: min(f.buttons.map((b) => b.w)),
    targetH: min(f.buttons.map((b) => b.h)),
    barW: min(f.bar.map((b) => b.w)),
    barH: min(f.bar.map((b) => b.h)),
    clipped: f.labels.filter((l) => l.clipped).length,
    labels: f.labels.length,
    sideways: f.sideways,
    stageUse: f.stageUse,
  };
}

export function describe(s) {
  const n = (v) => (Number.isFinite(v) ? v.toFixed(1) : '-');
  return `labels ${n(s.labelMin)}-${n(s.labelMax)} px, smallest button ${n(s.targetW)} x `
    + `${n(s.targetH)} (header ${n(s.barW)} x ${n(s.barH)}), ${s.clipped} of ${s.labels} labels `
    + `cut off, ${s.sideways ? 'scrolls sideways' : 'no sideways scrolling'}, `
    + `the screen takes ${(s.stageUse * 100).toFixed(0)}% of the height`;
}
