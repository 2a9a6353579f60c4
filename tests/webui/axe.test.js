'use strict';
// axe-core on every view a person meets, in both themes: no critical or serious fault,
// which takes in text contrast, names and roles.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const axe = require('axe-core');
const { launchBrowser, openPage, settle, emit } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// Waits until every transition and finite animation has ended.
const transitionsEnded = page => page.evaluate(() => Promise.all(document.getAnimations()
  .filter(a => a.effect.getTiming().iterations !== Infinity).map(a => a.finished.catch(() => null))));

// The lowest contrast of an element's text against each colour that can lie behind it:
// every stop of a gradient and every mix of the layers down to an opaque one. axe-core
// leaves these elements undecided (gradients, single characters).
function lowestContrast(selector) {
  const element = document.querySelector(selector);
  const parse = text => text.match(/[\d.]+/g).map(Number).concat([1]).slice(0, 4);
  const colours = text => (text.match(/rgba?\([^)]+\)/g) || []).map(parse);
  const over = (top, bottom) => [0, 1, 2].map(i => top[i] * top[3] + bottom[i] * (1 - top[3])).concat([1]);
  const luminance = c => {
    const [r, g, b] = c.slice(0, 3).map(v => v / 255).map(v => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
  const layers = [];
  for (let el = element; el && layers.every(set => set.some(c => c[3] < 1)); el = el.parentElement) {
    const style = getComputedStyle(el);
    const set = style.backgroundImage.includes('gradient') ? colours(style.backgroundImage) : colours(style.backgroundColor);
    if (set.some(c => c[3] > 0)) layers.push(set);
  }
  let behind = [[0, 0, 0, 1]];
  for (const set of layers.reverse()) behind = set.flatMap(top => behind.map(bottom => over(top, bottom)));
  const style = getComputedStyle(element);
  const text = parse(style.color);
  const size = parseFloat(style.fontSize);
  const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
  const lowest = Math.min(...behind.map(bg => ratio(over(text, bg), bg)));
  return { lowest: Math.round(lowest * 100) / 100, needed: large ? 3 : 4.5 };
}

async function faults(page) {
  await settle(page);
  await transitionsEnded(page);
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axe.source });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations', 'incomplete'] }));
  const found = result.violations.filter(v => v.impact === 'critical' || v.impact === 'serious')
    .map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ') + ' (' + n.failureSummary.replace(/\s+/g, ' ') + ')').join('; '));
  // Text under an open dialog's backdrop is out of use; the rest is measured here.
  const undecided = result.incomplete.filter(v => v.id === 'color-contrast').flatMap(v => v.nodes)
    .filter(n => !n.any.some(check => /overlapped/.test(check.message))).map(n => n.target.join(' '));
  for (const selector of undecided) {
    const { lowest, needed } = await page.evaluate(lowestContrast, selector);
    if (lowest < needed) found.push(`contrast of ${selector}: ${lowest} against ${needed}`);
  }
  return found;
}

const LISTS = ['style', 'mode', 'voicelead', 'strum', 'quantizeroot', 'quantizescale'];
const trigger = name => `.custom-select:has(#sel-${name}) .custom-select-trigger`;

// Each view: its name, the page's options, and how it is reached from the page as opened.
const VIEWS = [
  ['the page as it opens', {}, async () => {}],
  ['the help line', {}, async page => {
    await page.click('#btn-help-toggle');
    await page.hover('#btn-invert');
  }],
  ...LISTS.map(name => [`the open ${name} list`, {}, async page => { await page.click(trigger(name)); }]),
  ['the MIDI-learn menu', { learn: { buffer: 7 } }, async page => { await page.click('#knob-buf', { button: 'right' }); }],
  ['the preset browser with a refused save', {}, async page => {
    await page.click('#btn-presets');
    await settle(page);
    await page.click('.preset-item >> nth=1');
    await emit(page, 'presetNotSaved', 'This name is too long: a preset name holds at most 251 bytes, and this one takes 252.');
  }],
  ['the walkthrough', {}, async page => { await page.click('#btn-walkthrough'); }],
  ['About', {}, async page => { await page.click('#title-main'); }],
  ['About with an update offer', { update: { version: '1.6', url: 'https://example.test/trevanta' } }, async page => {
    await page.click('#title-main');
  }],
  ['a finished capture with its limit reached', {}, async page => {
    await emit(page, 'midiCaptureChanged', { state: 3, eventCount: 40000, lengthSeconds: 12, full: true });
    await page.click('#btn-help-toggle');
  }],
  ['a running capture', {}, async page => { await emit(page, 'midiCaptureChanged', { state: 2, eventCount: 3, lengthSeconds: 1 }); }],
  ['the standalone program', { isStandalone: true }, async page => { await page.hover('#btn-options'); }]
];

for (const light of [false, true]) {
  describe(`accessibility in the ${light ? 'light' : 'dark'} theme`, () => {
    for (const [name, options, reach] of VIEWS) {
      it(`has no serious fault in ${name}`, async () => {
        const page = await openPage(browser.context, { ...options, uiState: { themeIsLight: light } });
        await reach(page);
        assert.deepEqual(await faults(page), []);
        await page.close();
      });
    }
  });
}
