'use strict';
// The page used with the keyboard alone: Tab order, the keys of each kind of control,
// dialogs and menus opened and closed, and the keys the page must leave to the host.
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, settle, invokes, clearSent, relaySent } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const TAB_ORDER = ['title-main', 'sl-insplit', 'btn-invert', 'sl-intrans', 'sl-ks', 'btn-kbd-toggle', 'btn-panic', 'Style', 'Mode',
  'Voice Leading', 'Strum', 'knob-buf', 'knob-strumtime', 'knob-humanize', 'btn-expand', 'btn-theme-toggle', 'btn-bypass',
  'sl-regsplit', 'knob-maxlow', 'knob-maxhigh', 'thumb-limitlow', 'thumb-limithigh', 'Scale root', 'Scale', 'btn-presets',
  'btn-scroll-in-left', 'btn-scroll-in-right', 'btn-scroll-out-left', 'btn-scroll-out-right', 'btn-capture-action',
  'btn-walkthrough', 'btn-help-toggle'];
const PANELS = '#overlay-about, #overlay-presets, #midi-ctx-menu, #walk-popup';

// What has the focus: an id, or a drop-down list's name.
const focused = page => page.evaluate(() => {
  const a = document.activeElement;
  return a.id || a.getAttribute('aria-label') || a.tagName;
});

// Every stop of one round of Tab from the top of the page, and whether any lay in a panel.
async function tabRound(page) {
  // A click outside the page's frame starts the next Tab from the top.
  await page.mouse.click(2, 2);
  const stops = [];
  let inPanel = false;
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press('Tab');
    const stop = await focused(page);
    if (stop === 'BODY' || stop === stops[0]) break;
    stops.push(stop);
    inPanel = inPanel || await page.evaluate(selector => Boolean(document.activeElement.closest(selector)), PANELS);
  }
  return { stops, inPanel };
}

const sentValues = async (page, eventId) => (await relaySent(page, eventId)).filter(p => p.eventType === 'valueChanged').map(p => p.value);
const calls = async page => (await invokes(page)).map(c => [c.name, ...c.params]);

describe('Tab order', () => {
  it('reaches every control in reading order and no closed panel, before and after each panel was open', async () => {
    const page = await openPage(browser.context);
    assert.deepEqual(await tabRound(page), { stops: TAB_ORDER, inPanel: false });
    for (const opener of ['btn-presets', 'title-main', 'btn-walkthrough']) {
      await page.focus('#' + opener);
      await page.keyboard.press('Enter');
      await settle(page);
      await page.keyboard.press('Escape');
      await settle(page);
      assert.equal(await focused(page), opener, 'focus back on the opener');
      assert.deepEqual(await tabRound(page), { stops: TAB_ORDER, inPanel: false }, 'after ' + opener);
    }
    // In the standalone program the Options button comes first, and Tab goes round the page,
    // which is all its window holds.
    const standalone = await openPage(browser.context, { isStandalone: true });
    assert.deepEqual(await tabRound(standalone), { stops: ['btn-options', ...TAB_ORDER], inPanel: false });
    await standalone.focus('#btn-help-toggle');
    await standalone.keyboard.press('Tab');
    assert.equal(await focused(standalone), 'btn-options');
    await standalone.keyboard.press('Shift+Tab');
    assert.equal(await focused(standalone), 'btn-help-toggle');
    await standalone.close();
    await page.close();
  });
});

describe('keys of each kind of control', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  async function press(selector, keys) {
    await page.focus(selector);
    for (const key of keys) await page.keyboard.press(key);
    await settle(page);
  }

  it('moves sliders, knobs and range thumbs by a whole step, a tenth of the range and to the ends, and states the unit', async () => {
    // Control, keys, relay, values sent, what it then states.
    const CASES = [
      ['#sl-insplit', ['ArrowRight', 'ArrowUp', 'ArrowLeft', 'PageUp', 'PageDown', 'Home', 'End'], 'insplit', [65, 66, 65, 78, 65, 0, 127], 'G8'],
      ['#sl-intrans', ['ArrowLeft', 'PageDown', 'Home', 'End'], 'intrans', [0, -1, -3, 3], '+3 octaves'],
      ['#sl-intrans', ['Home', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight'], 'intrans', [-3, -2, -1, 0, 1], '+1 octave'],
      ['#knob-maxlow', ['ArrowUp', 'ArrowDown', 'ArrowDown', 'End'], 'maxlow', [4, 3, 2, 5], '5 voices'],
      ['#knob-maxhigh', ['Home', 'ArrowUp'], 'maxhigh', [0, 1], '1 voice'],
      // Whole milliseconds, also from a value between two.
      ['#knob-buf', ['Home', 'ArrowUp', 'PageUp'], 'buffer', [5, 6, 16], '16 ms'],
      ['#thumb-limithigh', ['ArrowLeft', 'Home'], 'highlimit', [107, 22], 'A#-1'],
      ['#thumb-limitlow', ['End', 'Home', 'ArrowRight'], 'lowlimit', [21, 0, 1], 'C#-2']
    ];
    for (const [selector, keys, relay, values, text] of CASES) {
      await clearSent(page);
      await press(selector, keys);
      const sent = await sentValues(page, '__juce__slider' + relay);
      assert.deepEqual(sent.map(v => Math.round(v * 100) / 100), values, selector);
      const aria = await page.locator(selector).evaluate(el => [el.getAttribute('role'), el.getAttribute('aria-valuenow'),
        el.getAttribute('aria-valuetext')]);
      assert.deepEqual(aria, ['slider', String(sent.at(-1)), text], selector);
    }
    await page.evaluate(() => window.__mock.emit('__juce__sliderbuffer', { eventType: 'valueChanged', value: 49.95 }));
    await clearSent(page);
    await press('#knob-buf', ['ArrowUp']);
    assert.deepEqual(await sentValues(page, '__juce__sliderbuffer'), [51]);
  });

  it('turns switches with Space and Enter and states them', async () => {
    await clearSent(page);
    await press('#btn-invert', ['Space']);
    await press('#btn-bypass', ['Enter']);
    assert.deepEqual(await sentValues(page, '__juce__toggleininvert'), [true]);
    assert.deepEqual(await sentValues(page, '__juce__togglebypass'), [true]);
    for (const id of ['#btn-invert', '#btn-bypass']) assert.equal(await page.getAttribute(id, 'aria-pressed'), 'true', id);
    await press('#btn-kbd-toggle', ['Space']);
    assert.equal(await page.getAttribute('#btn-kbd-toggle', 'aria-pressed'), 'false');
    await press('#btn-kbd-toggle', ['Space']);
    assert.equal(await page.getAttribute('#btn-kbd-toggle', 'aria-pressed'), 'true');
  });

  it('opens a list with Enter, Space, Down or Alt+Down, chooses with the arrows and Enter, and closes it with Escape', async () => {
    const trigger = '.custom-select:has(#sel-style) .custom-select-trigger';
    const state = () => page.locator(trigger).evaluate(el => [el.getAttribute('aria-expanded'), el.textContent,
      el.getAttribute('aria-activedescendant')]);
    await clearSent(page);
    await press(trigger, ['Enter']);
    assert.deepEqual(await state(), ['true', 'Spread (Cinematic)', 'list-sel-style-0']);
    await press(trigger, ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowDown', 'Enter']);
    assert.deepEqual(await state(), ['false', 'Cluster', null]);
    assert.deepEqual(await sentValues(page, '__juce__comboBoxstyle'), [2 / 11]);
    await press(trigger, ['Alt+ArrowDown', 'End']);
    assert.deepEqual(await state(), ['true', 'Cluster', 'list-sel-style-11']);
    // The last entry was scrolled into sight.
    const seen = await page.evaluate(() => {
      const list = $('list-sel-style');
      const entry = $('list-sel-style-11');
      return entry.offsetTop >= list.scrollTop && entry.offsetTop + entry.offsetHeight <= list.scrollTop + list.clientHeight;
    });
    assert.equal(seen, true);
    await press(trigger, ['Escape']);
    assert.deepEqual(await state(), ['false', 'Cluster', null]);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Style');
    await press(trigger, ['Space', 'Home', 'Space']);
    assert.deepEqual(await state(), ['false', 'Spread (Cinematic)', null]);
    assert.deepEqual(await sentValues(page, '__juce__comboBoxstyle'), [2 / 11, 0]);
    await press(trigger, ['ArrowDown']);
    assert.deepEqual(await state(), ['true', 'Spread (Cinematic)', 'list-sel-style-0']);
    await press(trigger, ['ArrowDown', 'Escape']);
    assert.deepEqual(await state(), ['false', 'Spread (Cinematic)', null]);
  });

  it('leaves to the host every key a control does not use, and every key while none has the focus', async () => {
    // Where the focus is, the key, and whether the page takes it.
    const CASES = [
      ['body', ' ', false], ['body', 'ArrowRight', false], ['body', 'Escape', false], ['body', 'Home', false],
      ['#sl-insplit', ' ', false], ['#sl-insplit', 'a', false], ['#sl-insplit', 'Tab', false], ['#sl-insplit', 'ArrowRight', true],
      ['#knob-buf', 'Enter', true], ['#sl-ks', 'F2', true], ['#knob-buf', 'PageUp', true],
      ['.custom-select:has(#sel-mode) .custom-select-trigger', 'Escape', false],
      ['.custom-select:has(#sel-mode) .custom-select-trigger', 'ArrowDown', true],
      ['#btn-invert', 'ArrowRight', false]
    ];
    for (const [selector, key, taken] of CASES) {
      const prevented = await page.evaluate(([s, k]) => {
        document.activeElement.blur();
        const target = document.querySelector(s);
        if (target !== document.body) target.focus();
        const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      }, [selector, key]);
      assert.equal(prevented, taken, `${selector} ${JSON.stringify(key)}`);
    }
  });
});

describe('typed entry, help and focus without the pointer', () => {
  let page;
  before(async () => {
    page = await openPage(browser.context, { hold: ['checkForUpdatesManual'], update: { version: '1.6', url: 'https://example.test/1.6' } });
  });
  after(async () => { await page.close(); });

  it('opens typed entry from Enter or F2 on every kind of slider and gives the focus back', async () => {
    // Control, key, typed text, relay, value sent (none when Escape ends it).
    const CASES = [
      ['#sl-regsplit', 'Enter', 'C4', 'regsplit', [72]],
      ['#knob-strumtime', 'F2', '120', 'strumtime', [120]],
      ['#thumb-limitlow', 'Enter', 'C1', 'lowlimit', [36]],
      ['#knob-humanize', 'F2', null, 'humanize', []]
    ];
    for (const [selector, key, typed, relay, values] of CASES) {
      await page.focus(selector);
      await clearSent(page);
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.activeElement.className), 'inline-edit', selector);
      if (typed === null) await page.keyboard.press('Escape');
      else {
        await page.keyboard.press('Control+A');
        await page.keyboard.type(typed);
        await page.keyboard.press('Enter');
      }
      await settle(page);
      assert.deepEqual(await sentValues(page, '__juce__slider' + relay), values, selector);
      assert.equal(await page.evaluate(s => document.activeElement === document.querySelector(s), selector), true, selector);
      assert.equal(await page.locator('.inline-edit').count(), 0, selector);
    }
  });

  it('shows the help of what takes the focus, as of what the pointer is over', async () => {
    await page.click('#btn-help-toggle');
    const CASES = [
      ['#btn-invert', 'Invert: Swaps which side of the split gets generated chords.'],
      ['#sl-intrans', 'INPUT: Configures properties for incoming MIDI notes.'],
      ['#knob-buf', 'Buffer: Buffer delay when using Sorted Mode.'],
      ['#sel-quantizescale + .custom-select-trigger', 'Scale Quantizer: Automatically snaps generated chords to scale keys.'],
      ['#btn-walkthrough', 'Hover over controls to learn how they work.']
    ];
    for (const [selector, help] of CASES) {
      await page.focus(selector);
      assert.equal(await page.textContent('#help-text-display'), help, selector);
    }
    await page.click('#btn-help-toggle');
  });

  it('moves the focus to a neighbour when its control is hidden or disabled', async () => {
    const capture = (state, eventCount) => () => page.evaluate(p => window.__mock.emit('midiCaptureChanged', p), { state, eventCount, lengthSeconds: 1 });
    const openAbout = async () => {
      await page.focus('#title-main');
      await page.keyboard.press('Enter');
      await settle(page);
    };
    // How the control is reached, the control, what hides or disables it, where the focus goes.
    const CASES = [
      [capture(2, 3), '#btn-capture-action', capture(3, 5), 'btn-midi-drag'],
      [async () => {}, '#btn-capture-refresh', capture(0, 0), 'btn-capture-action'],
      [async () => {}, '#knob-buf', () => page.evaluate(() => window.__mock.emit('__juce__comboBoxmode', { eventType: 'valueChanged', value: 1 })),
        'knob-strumtime'],
      [openAbout, '#btn-skip-update', () => page.keyboard.press('Enter'), 'btn-check-updates'],
      [async () => {}, '#btn-check-updates', () => page.keyboard.press('Enter'), 'btn-about-close']
    ];
    for (const [reach, selector, change, expected] of CASES) {
      await reach();
      await settle(page);
      await page.focus(selector);
      await change();
      await settle(page);
      assert.equal(await focused(page), expected, selector);
    }
    await page.evaluate(() => window.__mock.release('checkForUpdatesManual', { success: true, available: false, version: '', url: '' }));
    await page.keyboard.press('Escape');
    await settle(page);
  });

  it('names the readouts, the status lines and the buttons that said too little, and states the size chosen', async () => {
    const status = name => page.getByRole('status', { name, exact: true });
    assert.deepEqual([await status('Input chord').textContent(), await status('Output chord').textContent()], ['', '']);
    await page.evaluate(() => window.__mock.emit('chordsChanged', { inputChord: 'Cmaj7', outputChord: 'Cmaj9' }));
    assert.deepEqual([await status('Input chord').textContent(), await status('Output chord').textContent()], ['Cmaj7', 'Cmaj9']);
    await page.evaluate(() => window.__mock.emit('midiCaptureChanged', { state: 3, eventCount: 42, lengthSeconds: 2 }));
    assert.equal(await status('MIDI capture').textContent(), 'Captured 42 events.');
    assert.equal(await page.getByRole('button', { name: 'Refresh MIDI capture', exact: true }).count(), 1);
    await page.evaluate(() => window.__mock.emit('currentPresetChanged', 'String Section'));
    assert.equal(await page.getByRole('button', { name: 'Presets: String Section', exact: true }).textContent(), 'String Section');
    await page.click('#title-main');
    await settle(page);
    assert.equal(await status('Update status').count(), 1);
    await page.locator('.win-size-option', { hasText: '150%' }).click();
    assert.deepEqual(await page.locator('.win-size-option[aria-pressed="true"]').allTextContents(), ['150%']);
    assert.deepEqual(await page.locator('.win-size-option[aria-pressed="false"]').allTextContents(), ['75%', '100%', '200%']);
    await page.keyboard.press('Escape');
  });
});

describe('dialogs and menus by keyboard', () => {
  let page;
  before(async () => { page = await openPage(browser.context, { learn: { buffer: 7 } }); });
  after(async () => { await page.close(); });

  const visible = selector => page.evaluate(s => document.querySelector(s).classList.contains('visible'), selector);
  const focusInside = selector => page.evaluate(s => document.querySelector(s).contains(document.activeElement), selector);

  it('takes the focus into About, keeps Tab inside it and gives it back on Escape', async () => {
    await page.focus('#title-main');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await visible('#overlay-about'), true);
    for (let i = 0; i < 12; i++) {
      assert.equal(await focusInside('#overlay-about'), true, 'Tab ' + i);
      await page.keyboard.press(i % 3 === 0 ? 'Shift+Tab' : 'Tab');
    }
    await page.keyboard.press('Escape');
    await settle(page);
    assert.equal(await visible('#overlay-about'), false);
    assert.equal(await focused(page), 'title-main');
  });

  it('selects and loads a preset by keyboard', async () => {
    await page.focus('#btn-presets');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await focused(page), 'presets-container');
    await clearSent(page);
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp']) await page.keyboard.press(key);
    assert.equal(await page.inputValue('#input-preset-name'), 'Piano Melody');
    assert.equal(await page.getAttribute('#presets-container', 'aria-activedescendant'), 'preset-1');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await calls(page), [['loadPreset', 'Piano Melody']]);
    assert.equal(await visible('#overlay-presets'), false);
    assert.equal(await focused(page), 'btn-presets');
  });

  it('saves a preset with Enter in its name field', async () => {
    await page.focus('#btn-presets');
    await page.keyboard.press('Enter');
    await settle(page);
    await page.focus('#input-preset-name');
    await page.fill('#input-preset-name', 'Night Keys');
    await clearSent(page);
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual((await calls(page))[0], ['savePreset', 'Night Keys']);
    await page.keyboard.press('Escape');
    await settle(page);
    assert.equal(await focused(page), 'btn-presets');
  });

  it('steps through the walkthrough and closes it with Escape', async () => {
    await page.focus('#btn-walkthrough');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await focused(page), 'btn-walk-next');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('#walk-title'), 'Input Transpose');
    await page.keyboard.press('Escape');
    await settle(page);
    assert.equal(await visible('#walk-popup'), false);
    assert.equal(await focused(page), 'btn-walkthrough');
  });

  it('opens the MIDI-learn menu on the focused control with Shift+F10 or the menu key', async () => {
    for (const [selector, key, id, item] of [['#knob-humanize', 'Shift+F10', 'humanize', 'ctx-learn'],
      ['#thumb-limithigh', 'ContextMenu', 'highnote', 'ctx-learn'], ['#knob-buf', 'Shift+F10', 'buffer', 'ctx-unlearn']]) {
      await page.focus(selector);
      await clearSent(page);
      await page.keyboard.press(key);
      await settle(page);
      assert.equal(await visible('#midi-ctx-menu'), true, selector);
      assert.equal(await focused(page), item, selector);
      await page.keyboard.press('Enter');
      await settle(page);
      const expected = item === 'ctx-learn' ? 'startMidiLearn' : 'unlearnMidi';
      assert.deepEqual(await calls(page), [['getMidiLearnAssignment', id], [expected, id]], selector);
      assert.equal(await visible('#midi-ctx-menu'), false, selector);
      assert.equal(await page.evaluate(s => document.activeElement === document.querySelector(s), selector), true, selector);
    }
    await page.focus('#btn-expand');
    await page.keyboard.press('Shift+F10');
    await settle(page);
    await page.keyboard.press('Escape');
    assert.equal(await visible('#midi-ctx-menu'), false);
    assert.equal(await focused(page), 'btn-expand');
  });

  it('closes only the newest of an open list and an open menu with each Escape', async () => {
    const trigger = '.custom-select:has(#sel-strum) .custom-select-trigger';
    await page.focus('#knob-maxhigh');
    await page.keyboard.press('Shift+F10');
    await settle(page);
    await page.keyboard.press('Escape');
    await page.focus(trigger);
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute(trigger, 'aria-expanded'), 'true');
    await page.keyboard.press('Escape');
    assert.equal(await page.getAttribute(trigger, 'aria-expanded'), 'false');
    const prevented = await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
      document.activeElement.dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(prevented, false, 'nothing left open to close');
  });
});
