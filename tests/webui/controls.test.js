'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, settle, invokes, clearSent, emit, relaySent, text, box } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const sliderX = (b, value, start, end) => b.x + b.width * (value - start) / (end - start);
const valuesSent = payloads => payloads.filter(p => p.eventType === 'valueChanged').map(p => p.value);
const gestureEvents = payloads => payloads.filter(p => p.eventType !== 'valueChanged').map(p => p.eventType);

async function typeIntoEditor(page, displaySelector, typed) {
  await page.locator(displaySelector).dblclick();
  const field = page.locator('input.inline-edit');
  const shown = await field.inputValue();
  if (typed === null) await field.press('Escape');
  else {
    await field.fill(typed);
    await field.press('Enter');
  }
  await settle(page);
  assert.equal(await page.locator('input.inline-edit').count(), 0, 'the editor closes');
  return shown;
}

describe('horizontal sliders', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  it('drags the Input Split as one gesture and follows the pointer outside the slider', async () => {
    await clearSent(page);
    const b = await box(page, '#sl-insplit');
    const y = b.y + b.height / 2;
    await page.mouse.move(sliderX(b, 30, 0, 127), y);
    await page.mouse.down();
    await page.mouse.move(sliderX(b, 100, 0, 127), y + 60, { steps: 4 });
    assert.equal(await text(page, '#v-insplit'), 'E6');
    await page.mouse.move(b.x + b.width + 200, y + 100);
    await page.mouse.up();
    await settle(page);
    const sent = await relaySent(page, '__juce__sliderinsplit');
    assert.deepEqual(gestureEvents(sent), ['sliderDragStarted', 'sliderDragEnded']);
    assert.equal(sent[0].eventType, 'sliderDragStarted');
    assert.equal(sent.at(-1).eventType, 'sliderDragEnded');
    const values = valuesSent(sent);
    assert.equal(values[0], 30);
    assert.equal(values.at(-1), 127);
    assert.ok(values.every(Number.isInteger), 'values are snapped to whole notes');
    assert.equal(await text(page, '#v-insplit'), 'G8');
  });

  it('ignores presses of other buttons', async () => {
    await clearSent(page);
    const b = await box(page, '#sl-ks');
    await page.mouse.move(b.x + 10, b.y + 11);
    await page.mouse.down({ button: 'middle' });
    await page.mouse.up({ button: 'middle' });
    await settle(page);
    assert.deepEqual(await relaySent(page, '__juce__sliderksstart'), []);
  });

  it('shows Transpose signed and fills it from the zero point', async () => {
    const cases = [
      { value: 1, shown: '+1', left: 50, width: 100 / 6 },
      { value: 0, shown: '0', left: 50, width: 0 },
      { value: -3, shown: '-3', left: 0, width: 50 }
    ];
    for (const c of cases) {
      await emit(page, '__juce__sliderintrans', { eventType: 'valueChanged', value: c.value });
      assert.equal(await text(page, '#v-intrans'), c.shown);
      const fill = await page.evaluate(() => ({ left: parseFloat($('fill-intrans').style.left), width: parseFloat($('fill-intrans').style.width) }));
      assert.ok(Math.abs(fill.left - c.left) < 0.01, `fill left for ${c.value}: ${fill.left}`);
      assert.ok(Math.abs(fill.width - c.width) < 0.01, `fill width for ${c.value}: ${fill.width}`);
    }
  });

  it('reads typed notes and numbers in the inline editor', async () => {
    const cases = [
      { typed: 'c3', sent: 60 },
      { typed: 'C3', sent: 60 },
      { typed: '60', sent: 60 },
      { typed: 'Db-1', sent: 13 },
      { typed: 'G9', sent: 127 },
      { typed: ' a#4 ', sent: 82 },
      { typed: 'E#3', sent: null },
      { typed: 'C10', sent: null },
      { typed: '', sent: null },
      { typed: null, sent: null }
    ];
    for (const c of cases) {
      await emit(page, '__juce__sliderregsplit', { eventType: 'valueChanged', value: 60 });
      await clearSent(page);
      const shown = await typeIntoEditor(page, '#v-regsplit', c.typed);
      assert.equal(shown, 'C3', 'the editor opens with the shown note');
      const values = valuesSent(await relaySent(page, '__juce__sliderregsplit'));
      assert.deepEqual(values, c.sent === null ? [] : [c.sent], `typed ${c.typed}`);
    }
    assert.equal(await text(page, '#v-regsplit'), 'C3');
  });

  it('lays the editor over the value text and hides the text meanwhile', async () => {
    await page.locator('#sl-ks').dblclick();
    const field = page.locator('input.inline-edit');
    assert.equal(await field.evaluate(el => el === document.activeElement), true);
    assert.equal(await page.evaluate(() => getComputedStyle($('v-ks')).visibility), 'hidden');
    assert.equal(await field.evaluate(el => el.selectionStart === 0 && el.selectionEnd === el.value.length), true);
    await field.press('Escape');
    assert.equal(await page.evaluate(() => getComputedStyle($('v-ks')).visibility), 'visible');
  });
});

// Up by dy pixels, and sideways, which a knob ignores.
async function dragKnob(page, selector, dy) {
  const b = await box(page, selector);
  const x = b.x + b.width / 2;
  const y = b.y + b.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 30, y - dy, { steps: 10 });
  await page.mouse.up();
  await settle(page);
}

const arcDash = (page, knobId) => page.evaluate(id => $(id).querySelector('.knob-arc').style.strokeDasharray, knobId);

describe('knobs', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  it('sweeps the range at 125 px and stops at the end', async () => {
    // Mouse positions arrive in whole pixels, so 62 px stands for the half-way 62.5.
    await emit(page, '__juce__sliderbuffer', { eventType: 'valueChanged', value: 5 });
    assert.equal(await text(page, '#v-buf'), '5 ms');
    await clearSent(page);
    await dragKnob(page, '#knob-buf', 62);
    let sent = await relaySent(page, '__juce__sliderbuffer');
    assert.deepEqual(gestureEvents(sent), ['sliderDragStarted', 'sliderDragEnded']);
    assert.ok(Math.abs(valuesSent(sent).at(-1) - (5 + 95 * 62 / 125)) < 1e-9);
    assert.equal(await text(page, '#v-buf'), '52 ms');
    assert.match(await arcDash(page, 'knob-buf'), /^93\.49\d*,? 251\.327$/);

    await clearSent(page);
    await dragKnob(page, '#knob-buf', 300);
    sent = await relaySent(page, '__juce__sliderbuffer');
    assert.equal(valuesSent(sent).at(-1), 100);
    await dragKnob(page, '#knob-buf', -400);
    assert.equal(await text(page, '#v-buf'), '5 ms');
  });

  it('steps through a coarse range on a slow drag', async () => {
    await emit(page, '__juce__slidermaxlow', { eventType: 'valueChanged', value: 0 });
    await clearSent(page);
    const b = await box(page, '#knob-maxlow');
    const x = b.x + b.width / 2;
    let y = b.y + b.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 0; i < 50; i++) await page.mouse.move(x, --y);
    await page.mouse.up();
    const values = valuesSent(await relaySent(page, '__juce__slidermaxlow'));
    assert.deepEqual([...new Set(values)], [0, 1, 2]);
    assert.equal(await text(page, '#v-maxlow'), '2');
  });

  it('edits the Buffer as a number and rejects the shown text with its unit', async () => {
    await emit(page, '__juce__sliderbuffer', { eventType: 'valueChanged', value: 36 });
    await clearSent(page);
    const shown = await typeIntoEditor(page, '#v-buf', '36 ms');
    assert.equal(shown, '36 ms');
    assert.deepEqual(await relaySent(page, '__juce__sliderbuffer'), []);
    await typeIntoEditor(page, '#v-buf', '50');
    await typeIntoEditor(page, '#knob-maxhigh', '9');
    assert.deepEqual(valuesSent(await relaySent(page, '__juce__sliderbuffer')), [50]);
    assert.deepEqual(valuesSent(await relaySent(page, '__juce__slidermaxhigh')), [5]);
    assert.equal(await text(page, '#v-buf'), '50 ms');
  });
});

describe('range slider', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  it('shows both limits as note names', async () => {
    assert.equal(await text(page, '#v-limitlow'), 'A-1');
    assert.equal(await text(page, '#v-limithigh'), 'C7');
  });

  it('takes the low thumb when pressed midway and keeps it 1 % below the high one', async () => {
    await clearSent(page);
    const b = await box(page, '#sl-limitrange');
    const y = b.y + b.height / 2;
    await page.mouse.move(sliderX(b, (21 + 108) / 2, 0, 127), y);
    await page.mouse.down();
    await page.mouse.move(b.x + b.width + 50, y, { steps: 5 });
    await page.mouse.up();
    await settle(page);
    const low = await relaySent(page, '__juce__sliderlowlimit');
    assert.deepEqual(await relaySent(page, '__juce__sliderhighlimit'), []);
    assert.deepEqual(gestureEvents(low), ['sliderDragStarted', 'sliderDragEnded']);
    const values = valuesSent(low);
    assert.ok(Math.abs(values[0] - 64.5) < 0.5, `first value ${values[0]}`);
    assert.ok(Math.abs(values.at(-1) - (108 - 1.27)) < 1e-6, `last value ${values.at(-1)}`);
    const lefts = await page.evaluate(() => [parseFloat($('thumb-limitlow').style.left), parseFloat($('thumb-limithigh').style.left)]);
    assert.ok(Math.abs(lefts[1] - lefts[0] - 1) < 1e-6);
  });

  it('moves the high thumb from its side and sends unsnapped values', async () => {
    await emit(page, '__juce__sliderlowlimit', { eventType: 'valueChanged', value: 21 });
    await clearSent(page);
    const b = await box(page, '#sl-limitrange');
    const y = b.y + b.height / 2;
    await page.mouse.move(sliderX(b, 120, 0, 127), y);
    await page.mouse.down();
    await page.mouse.up();
    const high = valuesSent(await relaySent(page, '__juce__sliderhighlimit'));
    assert.equal(high.length, 1);
    assert.ok(Math.abs(high[0] - 120) < 0.5);
  });

  it('edits each end within the other end', async () => {
    await emit(page, '__juce__sliderlowlimit', { eventType: 'valueChanged', value: 36 });
    await emit(page, '__juce__sliderhighlimit', { eventType: 'valueChanged', value: 84 });
    await clearSent(page);
    assert.equal(await typeIntoEditor(page, '#thumb-limitlow', 'G9'), 'C1');
    assert.equal(await typeIntoEditor(page, '#v-limithigh', 'C-2'), 'C5');
    // The double-click's own presses grab the thumb where it stands; the edit comes last.
    assert.equal(valuesSent(await relaySent(page, '__juce__sliderlowlimit')).at(-1), 83);
    assert.deepEqual(valuesSent(await relaySent(page, '__juce__sliderhighlimit')), [84]);
    const b = await box(page, '#sl-limitrange');
    await page.mouse.dblclick(b.x + 2, b.y + b.height / 2);
    assert.equal(await page.locator('input.inline-edit').count(), 0, 'the track itself opens no editor');
  });
});

describe('toggles, drop-downs and the panic button', () => {
  let page;
  before(async () => { page = await openPage(browser.context, { silentRelays: ['quantizescale'] }); });
  after(async () => { await page.close(); });

  it('flips a toggle from its shown state and follows the relay', async () => {
    await clearSent(page);
    await page.click('#btn-invert');
    assert.equal(await page.locator('#btn-invert.on').count(), 1);
    await page.click('#btn-invert');
    assert.deepEqual(valuesSent(await relaySent(page, '__juce__toggleininvert')), [true, false]);
    assert.equal(await page.locator('#btn-expand.on').count(), 1, 'Expand starts on from the relay');
    await emit(page, '__juce__togglebypass', { eventType: 'valueChanged', value: true });
    assert.equal(await page.locator('#btn-bypass.on').count(), 1);
  });

  it('sends the chosen style normalised and marks it', async () => {
    await clearSent(page);
    await page.click('#panel-engine .custom-select:has(#sel-style) .custom-select-trigger');
    await page.locator('#panel-engine .custom-select:has(#sel-style) .custom-select-option').nth(2).click();
    assert.deepEqual(valuesSent(await relaySent(page, '__juce__comboBoxstyle')), [2 / 11]);
    assert.equal(await text(page, '.custom-select:has(#sel-style) .custom-select-trigger'), 'Cluster');
    assert.equal(await text(page, '.custom-select:has(#sel-style) .custom-select-option.selected'), 'Cluster');
    assert.equal(await page.locator('.custom-select.open').count(), 0);
    await emit(page, '__juce__comboBoxstyle', { eventType: 'valueChanged', value: 1 });
    assert.equal(await text(page, '.custom-select:has(#sel-style) .custom-select-trigger'), 'Rootless 9th');
  });

  it('opens one list at a time and closes it on an outside click', async () => {
    await page.click('.custom-select:has(#sel-style) .custom-select-trigger');
    await page.click('.custom-select:has(#sel-quantizeroot) .custom-select-trigger');
    assert.equal(await page.locator('.custom-select.open').count(), 1);
    assert.equal(await page.locator('.custom-select.open #sel-quantizeroot').count(), 1);
    await page.mouse.click(700, 30);
    assert.equal(await page.locator('.custom-select.open').count(), 0);
  });

  it('hides the Buffer row in stream mode and shows it again for buffered mode', async () => {
    await clearSent(page);
    await page.click('.custom-select:has(#sel-mode) .custom-select-trigger');
    await page.locator('.custom-select:has(#sel-mode) .custom-select-option', { hasText: 'Stream (Immediate)' }).click();
    assert.equal(await page.locator('#ctrl-buffer').isVisible(), false);
    assert.deepEqual(valuesSent(await relaySent(page, '__juce__comboBoxmode')), [1]);
    await emit(page, '__juce__comboBoxmode', { eventType: 'valueChanged', value: 0 });
    assert.equal(await page.locator('#ctrl-buffer').isVisible(), true);
  });

  it('selects the right entry when the choices arrive after the value', async () => {
    assert.equal(await text(page, '.custom-select:has(#sel-quantizescale) .custom-select-trigger'), '');
    await emit(page, '__juce__comboBoxquantizescale', { eventType: 'valueChanged', value: 4 / 15 });
    await emit(page, '__juce__comboBoxquantizescale', { eventType: 'propertiesChanged', name: 'Quantize Scale', parameterIndex: 17,
      choices: ['Chromatic', 'Major', 'Minor', 'Harmonic Minor', 'Melodic Minor', 'Pentatonic Major', 'Pentatonic Minor', 'Blues',
        'Dorian', 'Phrygian', 'Lydian', 'Mixolydian', 'Locrian', 'Whole Tone', 'Diminished (Whole-Half)', 'Diminished (Half-Whole)'] });
    assert.equal(await text(page, '.custom-select:has(#sel-quantizescale) .custom-select-trigger'), 'Melodic Minor');
    assert.equal(await page.locator('#sel-quantizescale option').count(), 16);
    assert.equal(await page.evaluate(() => $('sel-quantizescale').options[4].value), '4');
  });

  it('shows every choice whole in its list and, told apart from the others, in its field', async () => {
    const fresh = await openPage(browser.context);
    const found = await fresh.evaluate(() => {
      const faults = [];
      for (const select of document.querySelectorAll('select')) {
        const wrap = select.parentElement;
        const field = wrap.querySelector('.custom-select-trigger');
        const shown = [];
        for (let i = 0; i < select.options.length; i++) {
          select.selectedIndex = i;
          refreshCustomSelect(select);
          shown.push(field.textContent);
          if (field.scrollWidth > field.clientWidth) faults.push(`${select.id} field: ${field.textContent}`);
        }
        if (new Set(shown).size !== shown.length) faults.push(`${select.id} fields alike: ${shown}`);
        wrap.classList.add('open');
        for (const entry of wrap.querySelectorAll('.custom-select-option')) {
          if (entry.scrollWidth > entry.clientWidth) faults.push(`${select.id} list: ${entry.textContent}`);
        }
        wrap.classList.remove('open');
      }
      return faults;
    });
    assert.deepEqual(found, []);
    await fresh.close();
  });

  it('calls panic on every press', async () => {
    await clearSent(page);
    await page.click('#btn-panic');
    await page.click('#btn-panic');
    await settle(page);
    assert.deepEqual(await invokes(page), [{ name: 'panic', params: [] }, { name: 'panic', params: [] }]);
  });
});

describe('voice leading, strum and humanize', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  const trigger = id => `.custom-select:has(#sel-${id}) .custom-select-trigger`;
  async function choose(id, choice) {
    await page.click(trigger(id));
    await page.locator(`.custom-select:has(#sel-${id}) .custom-select-option`, { hasText: new RegExp(`^${choice}$`) }).click();
    await settle(page);
  }
  const strumTimeDimmed = () => page.evaluate(() => $('ctrl-strumtime').classList.contains('inactive'));

  it('opens onto the host values, Strum Time dimmed while Strum is off', async () => {
    assert.equal(await text(page, trigger('voicelead')), 'Off');
    assert.equal(await text(page, trigger('strum')), 'Off');
    assert.equal(await text(page, '#v-strumtime'), '40 ms');
    assert.equal(await text(page, '#v-humanize'), '0 %');
    assert.equal(await strumTimeDimmed(), true);
    // Its parts are dimmed, not the dial that takes the focus, whose ring stays clear.
    const opacities = await page.evaluate(() => ['.ctrl-lbl', '.knob-val', '.knob-ring', '.knob-center', '.knob-dial']
      .map(s => getComputedStyle($('ctrl-strumtime').querySelector(s)).opacity));
    assert.deepEqual(opacities, ['0.45', '0.45', '0.45', '0.45', '1']);
  });

  it('sends each choice normalised, dims Strum Time with Strum off, and follows the host', async () => {
    const cases = [
      ['voicelead', 'Smooth', 1], ['voicelead', 'Off', 0],
      ['strum', 'Up', 1 / 3], ['strum', 'Down', 2 / 3], ['strum', 'Alternate', 1], ['strum', 'Off', 0]
    ];
    for (const [id, choice, sent] of cases) {
      await clearSent(page);
      await choose(id, choice);
      assert.deepEqual(valuesSent(await relaySent(page, '__juce__comboBox' + id)), [sent], `${id} ${choice}`);
      assert.equal(await text(page, trigger(id)), choice);
      assert.equal(await text(page, `.custom-select:has(#sel-${id}) .custom-select-option.selected`), choice);
      if (id === 'strum') assert.equal(await strumTimeDimmed(), choice === 'Off', choice);
    }
    const fromHost = [['voicelead', 1, 'Smooth'], ['strum', 2 / 3, 'Down'], ['strum', 0, 'Off'], ['strum', 1 / 3, 'Up']];
    for (const [id, value, shown] of fromHost) {
      await emit(page, '__juce__comboBox' + id, { eventType: 'valueChanged', value });
      assert.equal(await text(page, trigger(id)), shown, `${id} ${value}`);
      if (id === 'strum') assert.equal(await strumTimeDimmed(), shown === 'Off', shown);
    }
  });

  it('shows every choice whole', async () => {
    const clipped = await page.evaluate(() => ['sel-voicelead', 'sel-strum'].flatMap(id => {
      const select = $(id);
      const shown = select.parentElement.querySelector('.custom-select-trigger');
      const cut = [];
      for (let i = 0; i < select.options.length; i++) {
        select.selectedIndex = i;
        refreshCustomSelect(select);
        if (shown.scrollWidth > shown.clientWidth) cut.push(shown.textContent);
      }
      return cut;
    }));
    assert.deepEqual(clipped, []);
  });

  it('turns Strum Time and Humanize across their ranges in whole steps, one gesture each', async () => {
    // 62 pixels up are 0.496 of any knob's range.
    const cases = [['strumtime', '#knob-strumtime', '#v-strumtime', 99, '99 ms', 200, '200 ms'],
      ['humanize', '#knob-humanize', '#v-humanize', 50, '50 %', 100, '100 %']];
    for (const [relay, knob, shown, half, halfText, end, endText] of cases) {
      await emit(page, '__juce__slider' + relay, { eventType: 'valueChanged', value: 0 });
      await clearSent(page);
      await dragKnob(page, knob, 62);
      const sent = await relaySent(page, '__juce__slider' + relay);
      assert.deepEqual(gestureEvents(sent), ['sliderDragStarted', 'sliderDragEnded'], relay);
      assert.ok(valuesSent(sent).every(Number.isInteger), `${relay} values are whole`);
      assert.equal(valuesSent(sent).at(-1), half, relay);
      assert.equal(await text(page, shown), halfText);
      await dragKnob(page, knob, 300);
      assert.equal(valuesSent(await relaySent(page, '__juce__slider' + relay)).at(-1), end, relay);
      assert.equal(await text(page, shown), endText);
    }
  });

  it('shows host changes on the knobs', async () => {
    await emit(page, '__juce__sliderstrumtime', { eventType: 'valueChanged', value: 120 });
    await emit(page, '__juce__sliderhumanize', { eventType: 'valueChanged', value: 25 });
    assert.equal(await text(page, '#v-strumtime'), '120 ms');
    assert.equal(await text(page, '#v-humanize'), '25 %');
    assert.match(await arcDash(page, 'knob-strumtime'), /^113\.09\d*,? 251\.327$/);
    assert.match(await arcDash(page, 'knob-humanize'), /^47\.12\d*,? 251\.327$/);
  });

  it('edits both knobs as numbers within their ranges', async () => {
    const cases = [['#v-strumtime', '75', 'strumtime', 75], ['#v-strumtime', '250', 'strumtime', 200], ['#v-strumtime', '75 ms', 'strumtime', null],
      ['#knob-humanize', '-5', 'humanize', 0], ['#v-humanize', '33.4', 'humanize', 33], ['#v-humanize', '30 %', 'humanize', null]];
    for (const [target, typed, relay, expected] of cases) {
      await clearSent(page);
      await typeIntoEditor(page, target, typed);
      assert.deepEqual(valuesSent(await relaySent(page, '__juce__slider' + relay)), expected === null ? [] : [expected], `${target} ${typed}`);
    }
    assert.equal(await text(page, '#v-strumtime'), '200 ms');
    assert.equal(await text(page, '#v-humanize'), '33 %');
  });
});

describe('capture footer', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  const footer = () => page.evaluate(() => ({
    action: $('btn-capture-action').style.display === 'none' ? null : $('btn-capture-action').textContent,
    recording: $('btn-capture-action').classList.contains('recording'),
    drag: $('btn-midi-drag').style.display !== 'none',
    refresh: $('btn-capture-refresh').style.display !== 'none',
    status: $('lbl-capture-status').textContent
  }));

  it('starts capturing on each press until the state changes', async () => {
    assert.deepEqual(await footer(), { action: 'Capture MIDI', recording: false, drag: false, refresh: false, status: 'MIDI capture ready' });
    await clearSent(page);
    const b = await box(page, '#btn-capture-action');
    await page.mouse.move(b.x + 10, b.y + 5);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await settle(page);
    assert.deepEqual((await invokes(page)).map(c => c.name), ['startMidiCapture', 'startMidiCapture']);
  });

  it('shows each capture state', async () => {
    const cases = [
      { payload: { state: 1, eventCount: 0, lengthSeconds: 0 }, shown: { action: 'Armed...', recording: true, drag: false, refresh: false, status: 'Waiting for MIDI input notes...' } },
      { payload: { state: 2, eventCount: 15, lengthSeconds: 3.21 }, shown: { action: 'Stop Capture', recording: true, drag: false, refresh: false, status: 'Recording: 15 events (3.2s)' } },
      { payload: { state: 3, eventCount: 15, lengthSeconds: 3.5 }, shown: { action: null, recording: false, drag: true, refresh: true, status: 'Captured 15 events.' } },
      { payload: { state: 0, eventCount: 0, lengthSeconds: 0 }, shown: { action: 'Capture MIDI', recording: false, drag: false, refresh: false, status: 'MIDI capture ready' } },
      { payload: { state: 0, eventCount: 0, lengthSeconds: 0, full: false, startFailed: true }, shown: { action: 'Capture MIDI', recording: false, drag: false, refresh: false, status: 'Capture could not start: not enough memory.' } },
      { payload: { state: 2 }, shown: { action: 'Stop Capture', recording: true, drag: false, refresh: false, status: 'Recording: 0 events (0.0s)' } }
    ];
    for (const c of cases) {
      await emit(page, 'midiCaptureChanged', c.payload);
      assert.deepEqual(await footer(), c.shown, JSON.stringify(c.payload));
    }
  });

  it('leaves the help line its room beside the capture limit message, which it shows whole', async () => {
    await emit(page, 'midiCaptureChanged', { state: 3, eventCount: 40000, lengthSeconds: 12.5, full: true });
    await page.evaluate(() => showHelpMessage('Hover over controls to learn how they work.'));
    const sizes = await page.evaluate(() => {
      const status = $('lbl-capture-status');
      return { help: $('help-text-display').getBoundingClientRect().width, cut: status.scrollHeight > status.clientHeight || status.scrollWidth > status.clientWidth };
    });
    assert.ok(sizes.help >= 250, `help line ${sizes.help} px wide`);
    assert.equal(sizes.cut, false);
    await emit(page, 'midiCaptureChanged', { state: 0 });
  });

  it('ignores malformed capture events', async () => {
    await emit(page, 'midiCaptureChanged', { state: 1 });
    for (const bad of [null, 'x', [], { state: 7 }, { state: '2' }]) await emit(page, 'midiCaptureChanged', bad);
    assert.equal((await footer()).action, 'Armed...');
  });

  it('stops while armed or recording, and refreshes or drags once ready', async () => {
    await clearSent(page);
    await page.locator('#btn-capture-action').dispatchEvent('mousedown', { button: 0 });
    await emit(page, 'midiCaptureChanged', { state: 3, eventCount: 4, lengthSeconds: 1 });
    await page.click('#btn-capture-refresh');
    const dragStart = await page.locator('#btn-midi-drag').evaluate(el => {
      const event = new DragEvent('dragstart', { bubbles: true, cancelable: true });
      el.dispatchEvent(event);
      return event.defaultPrevented;
    });
    await settle(page);
    assert.equal(dragStart, true, "the web engine's own drag is cancelled");
    assert.deepEqual((await invokes(page)).map(c => c.name), ['stopMidiCapture', 'resetMidiCapture', 'beginMidiDrag']);
  });

  it('saves the captured file from the keyboard, where no drag can be made', async () => {
    await emit(page, 'midiCaptureChanged', { state: 3, eventCount: 4, lengthSeconds: 1 });
    await clearSent(page);
    const drag = page.locator('#btn-midi-drag');
    assert.match(await drag.getAttribute('aria-label'), /^Drag & Drop to DAW, or press Enter to save/);
    await drag.focus();
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    await drag.click();
    await settle(page);
    assert.deepEqual((await invokes(page)).map(c => c.name), ['saveMidiCapture', 'saveMidiCapture'], 'a pointer click saves nothing');
  });
});
