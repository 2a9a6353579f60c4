'use strict';
// Every conversion from a pointer position to a value or a place, at each window
// size the page is shown at: the four stops and an odd standalone window.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, settle, invokes, clearSent, relaySent, box } = require('./support/page.js');

const SIZES = [
  { name: '75 %', viewport: { width: 690, height: 498 }, percent: 75 },
  { name: '100 %', viewport: { width: 920, height: 664 }, percent: 100 },
  { name: '150 %', viewport: { width: 1380, height: 996 }, percent: 150 },
  { name: '200 %', viewport: { width: 1840, height: 1328 }, percent: 200 },
  { name: 'an odd window', viewport: { width: 1111, height: 803 }, percent: 121 }
];

// Controls whose displayed boxes are compared with the page at 100 %.
const MEASURED = ['#sl-insplit', '#knob-maxlow', '#sl-limitrange', '#canvas-kbd-input', '#canvas-kbd-output', '#btn-presets',
  '#btn-walkthrough', '#help-text-display'];

let browser;
let unscaled;
before(async () => {
  browser = await launchBrowser();
  // The boxes at 100 %, measured once.
  const page = await openPage(browser.context, { viewport: SIZES[1].viewport, uiState: { windowSizePercent: 100 } });
  await page.click('#btn-help-toggle');
  unscaled = {};
  for (const selector of MEASURED) unscaled[selector] = await box(page, selector);
  await page.close();
});
after(async () => { await browser.close(); });

const valuesSent = async (page, relay) => (await relaySent(page, '__juce__slider' + relay))
  .filter(p => p.eventType === 'valueChanged').map(p => p.value);
const notesPlayed = async page => (await invokes(page)).filter(i => i.name === 'noteOn').map(i => i.params.slice(0, 2));
const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) <= 1.5, `${what}: ${actual} against ${expected}`);

// The middle of a key on a keyboard that starts at C2 (note 48); white keys only.
function whiteKeyCentre(b, note) {
  const octave = Math.floor((note - 48) / 12);
  const index = octave * 7 + [0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6][(note - 48) % 12];
  return { x: b.x + b.width * (index + 0.5) / 41, y: b.y + b.height * 0.85 };
}

for (const size of SIZES) {
  describe(`pointer positions at ${size.name}`, () => {
    let page;
    let factor;
    before(async () => {
      page = await openPage(browser.context, { viewport: size.viewport, uiState: { windowSizePercent: size.percent } });
      factor = await page.evaluate(() => currentScaleFactor);
      // At 75 % the plug-in's resize corner lies over the help button.
      await page.evaluate(() => $('btn-help-toggle').click());
    });
    after(async () => { await page.close(); });

    it('magnifies the whole page from the window corner', async () => {
      near(factor * 1000, Math.min(size.viewport.width / 920, size.viewport.height / 664) * 1000, 'factor x 1000');
      for (const selector of MEASURED) {
        const b = await box(page, selector);
        for (const edge of ['x', 'y', 'width', 'height']) near(b[edge], unscaled[selector][edge] * factor, `${selector} ${edge}`);
      }
    });

    it('sets a slider to the point clicked and follows a drag', async () => {
      await clearSent(page);
      const b = await box(page, '#sl-insplit');
      await page.mouse.click(b.x + b.width * 0.25, b.y + b.height / 2);
      const r = await box(page, '#sl-regsplit');
      await page.mouse.move(r.x + r.width * 0.2, r.y + r.height / 2);
      await page.mouse.down();
      await page.mouse.move(r.x + r.width * 0.8, r.y + r.height / 2, { steps: 3 });
      await page.mouse.up();
      await settle(page);
      const clicked = await valuesSent(page, 'insplit');
      assert.equal(clicked.length, 1);
      near(clicked[0], 31.75, 'clicked Input Split');
      near((await valuesSent(page, 'regsplit')).at(-1), 101.6, 'dragged Register Split');
    });

    it('turns the knobs by window pixels: 25 upwards are a fifth of the range', async () => {
      await clearSent(page);
      const cases = [['maxlow', 3, 4], ['strumtime', 40, 80], ['humanize', 0, 20]];
      for (const [relay, from, to] of cases) {
        assert.equal(await page.evaluate(name => Juce.sliders.get(name).value, relay), from, relay);
        const b = await box(page, '#knob-' + relay);
        await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
        await page.mouse.down();
        await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2 - 25, { steps: 5 });
        await page.mouse.up();
        await settle(page);
        assert.equal((await valuesSent(page, relay)).at(-1), to, relay);
      }
    });

    it('keeps each card\'s controls apart and inside the card', async () => {
      const cards = await page.evaluate(() => Array.from(document.querySelectorAll('.panel')).map(card => {
        const edges = el => (r => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom }))(el.getBoundingClientRect());
        const parts = Array.from(card.querySelectorAll('.panel-title, .ctrl-lbl, .range-lbl, .sw, .dsw, .ctrl-val, .range-val, '
          + '.custom-select-trigger, .knob-dial, .knob-val, button'))
          .filter(el => el.getClientRects().length > 0)
          .map(el => Object.assign(edges(el), { name: el.id || el.className + ' ' + el.textContent.trim() }));
        return { id: card.id, edges: edges(card), parts };
      }));
      const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5
        && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
      for (const card of cards) {
        assert.ok(card.parts.length > 10, card.id);
        for (const [i, a] of card.parts.entries()) {
          const inside = a.left >= card.edges.left && a.right <= card.edges.right && a.top >= card.edges.top && a.bottom <= card.edges.bottom;
          assert.ok(inside, `${a.name} lies inside ${card.id}`);
          for (const b of card.parts.slice(i + 1)) assert.ok(!overlap(a, b), `${a.name} and ${b.name} overlap`);
        }
      }
    });

    it('moves the nearer thumb of the range slider to the point clicked', async () => {
      await clearSent(page);
      const b = await box(page, '#sl-limitrange');
      await page.mouse.click(b.x + b.width * 0.1, b.y + b.height / 2);
      await page.mouse.click(b.x + b.width * 0.9, b.y + b.height / 2);
      await settle(page);
      near((await valuesSent(page, 'lowlimit')).at(-1), 12.7, 'low limit');
      near((await valuesSent(page, 'highlimit')).at(-1), 114.3, 'high limit');
    });

    it('plays the key under the pointer on both keyboards', async () => {
      await clearSent(page);
      for (const [selector, note] of [['#canvas-kbd-input', 60], ['#canvas-kbd-output', 67]]) {
        const at = whiteKeyCentre(await box(page, selector), note);
        await page.mouse.click(at.x, at.y);
      }
      await settle(page);
      assert.deepEqual(await notesPlayed(page), [[true, 60], [false, 67]]);
    });

    it('opens the MIDI-learn menu at the pointer', async () => {
      const b = await box(page, '#sl-ks');
      const x = b.x + b.width * 0.7;
      const y = b.y + b.height / 2;
      await page.mouse.click(x, y, { button: 'right' });
      await settle(page);
      const menu = await box(page, '#midi-ctx-menu');
      near(menu.x, x, 'menu left');
      near(menu.y, y, 'menu top');
      await page.mouse.click(x, y);
    });

    it('points the last walkthrough step at the Presets pill', async () => {
      await page.click('#btn-walkthrough');
      const steps = await page.evaluate(() => walkthroughSteps.length);
      for (let step = 1; step < steps; step++) await page.click('#btn-walk-next');
      const popup = await box(page, '#walk-popup');
      const pill = await box(page, '#btn-presets');
      near(popup.x + popup.width / 2, pill.x + pill.width / 2, 'centred on the pill');
      near(popup.y + popup.height, pill.y - 12 * factor, 'above the pill');
      await page.click('#btn-walk-close');
    });
  });
}
