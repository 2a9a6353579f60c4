'use strict';
// What marks the focus and a selection, measured from the rendered pixels in both themes:
// each shot of a control with the mark is compared with one without it, and the pixels that
// changed must stand out by 3:1 from what they showed before (WCAG's non-text contrast).
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, settle } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const MINIMUM = 3;
// Room around a control for a ring drawn 2 px out with a 2 px offset.
const MARGIN = 6;

// The RGBA pixels of a screenshot, decoded by the page's own image decoder.
async function pixelsOf(page, clip) {
  const png = await page.screenshot({ clip, animations: 'disabled', caret: 'hide' });
  return page.evaluate(async base64 => {
    const bytes = Uint8Array.from(atob(base64), c => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(0, 0, image.width, image.height).data);
  }, png.toString('base64'));
}

const channel = c => {
  const v = c / 255;
  return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
};
const luminance = (p, i) => 0.2126 * channel(p[i]) + 0.7152 * channel(p[i + 1]) + 0.0722 * channel(p[i + 2]);

// The contrast of the mark: the median, over the pixels it changed, of each pixel's contrast
// with itself unmarked, so that the soft edges of a round ring do not decide it.
function markContrast(marked, plain) {
  const ratios = [];
  for (let i = 0; i < marked.length; i += 4) {
    const change = Math.abs(marked[i] - plain[i]) + Math.abs(marked[i + 1] - plain[i + 1]) + Math.abs(marked[i + 2] - plain[i + 2]);
    if (change < 24) continue;
    const a = luminance(marked, i);
    const b = luminance(plain, i);
    ratios.push((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
  }
  ratios.sort((x, y) => x - y);
  return { ratio: ratios.length ? ratios[Math.floor(ratios.length / 2)] : 1, pixels: ratios.length };
}

async function clipAround(page, selector) {
  const b = await page.locator(selector).boundingBox();
  return { x: Math.max(0, b.x - MARGIN), y: Math.max(0, b.y - MARGIN), width: b.width + 2 * MARGIN, height: b.height + 2 * MARGIN };
}

// The ring of every stop of one Tab round from the focus where it is, inside a dialog if one
// is named: each stop shot as the keyboard focused it, and again with the focus taken away.
async function ringsOfTabRound(page, inside) {
  await page.mouse.move(0, 0);
  const rings = [];
  for (let i = 0; i < 60; i++) {
    const id = await page.evaluate(d => {
      const a = document.activeElement;
      if (a === document.body || (d && !document.querySelector(d).contains(a))) return '';
      if (!a.dataset.ringId) a.dataset.ringId = a.id || a.getAttribute('aria-label') || a.textContent.trim();
      return a.dataset.ringId;
    }, inside);
    if (id === '' || rings.some(r => r.id === id)) break;
    const selector = `[data-ring-id="${id}"]`;
    const clip = await clipAround(page, selector);
    const focused = await pixelsOf(page, clip);
    await page.evaluate(() => document.activeElement.blur());
    const plain = await pixelsOf(page, clip);
    await page.focus(selector);
    rings.push({ id, ...markContrast(focused, plain) });
    await page.keyboard.press('Tab');
  }
  return rings;
}

const tooFaint = marks => marks.filter(m => !(m.ratio >= MINIMUM) || m.pixels < 20).map(m => `${m.id} ${m.ratio.toFixed(2)}:1 (${m.pixels} px)`);

for (const light of [false, true]) {
  describe(`marks of focus and selection in the ${light ? 'light' : 'dark'} theme`, () => {
    let page;
    before(async () => { page = await openPage(browser.context, { uiState: { themeIsLight: light } }); });
    after(async () => { await page.close(); });

    it('rings every stop of the page, the dimmed Strum Time included, at 3:1 or more', async () => {
      assert.equal(await page.evaluate(() => $('ctrl-strumtime').classList.contains('inactive')), true);
      // A click outside the page's frame starts the round at the top.
      await page.mouse.click(2, 2);
      await page.keyboard.press('Tab');
      const rings = await ringsOfTabRound(page, null);
      console.log(rings.map(r => `${r.id} ${r.ratio.toFixed(2)}`).join(', '));
      assert.ok(rings.some(r => r.id === 'knob-strumtime'));
      assert.deepEqual(tooFaint(rings), []);
    });

    it('rings every stop of About and the preset browser at 3:1 or more', async () => {
      for (const [opener, dialog] of [['#title-main', '#overlay-about'], ['#btn-presets', '#overlay-presets']]) {
        await page.focus(opener);
        await page.keyboard.press('Enter');
        await settle(page);
        const rings = await ringsOfTabRound(page, dialog);
        console.log(rings.map(r => `${r.id} ${r.ratio.toFixed(2)}`).join(', '));
        assert.ok(rings.length >= 4, dialog);
        assert.deepEqual(tooFaint(rings), [], dialog);
        await page.keyboard.press('Escape');
        await settle(page);
      }
    });

    it('marks the selected preset, list entry and window size at 3:1 or more', async () => {
      const marks = [];
      // Shot unselected, selected (without focus or pointer on it), and compared.
      const measure = async (name, selector, select) => {
        await page.mouse.move(0, 0);
        const clip = await clipAround(page, selector);
        const plain = await pixelsOf(page, clip);
        await select();
        await settle(page);
        marks.push({ id: name, ...markContrast(await pixelsOf(page, clip), plain) });
      };
      await page.click('#btn-presets');
      await settle(page);
      await measure('preset', '.preset-item >> nth=1', () => page.evaluate(() => selectPresetEntry($('preset-1'))));
      await page.keyboard.press('Escape');
      await page.click('.custom-select:has(#sel-style) .custom-select-trigger');
      await measure('style entry', '#list-sel-style-1', () => page.evaluate(() => {
        $('sel-style').selectedIndex = 1;
        refreshCustomSelect($('sel-style'));
      }));
      await page.keyboard.press('Escape');
      await page.click('#title-main');
      await settle(page);
      await measure('window size', '.win-size-option >> nth=2', () => page.evaluate(() => updateWindowSizeUi(150)));
      await page.keyboard.press('Escape');
      console.log(marks.map(m => `${m.id} ${m.ratio.toFixed(2)}`).join(', '));
      assert.deepEqual(tooFaint(marks), []);
    });
  });
}
