'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { launchBrowser, openPage, settle, invokes, clearSent, emit, text, box } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const SLIDER_RELAYS = ['insplit', 'intrans', 'ksstart', 'regsplit', 'buffer', 'maxlow', 'maxhigh', 'lowlimit', 'highlimit', 'strumtime',
  'humanize'];
const TOGGLE_RELAYS = ['ininvert', 'expand', 'bypass'];
const COMBO_RELAYS = ['style', 'mode', 'quantizeroot', 'quantizescale', 'voicelead', 'strum'];

// The container's displayed scale, as the engine lays it out.
const zoom = page => page.evaluate(() => {
  const container = $('app-scale-container');
  return Math.round(container.getBoundingClientRect().width / container.offsetWidth * 1e4) / 1e4;
});
// The theme the switch states and shows: its pressed state and the one icon drawn.
const themeSwitch = page => page.evaluate(() => {
  const toggle = $('btn-theme-toggle');
  const shown = Array.from(toggle.querySelectorAll('svg')).filter(icon => icon.getClientRects().length > 0).map(icon => icon.classList[0]);
  const states = { 'true,icon-sun': 'light', 'false,icon-moon': 'dark' };
  return states[[toggle.getAttribute('aria-pressed'), shown.join(' ')].join(',')] || 'mixed: ' + toggle.getAttribute('aria-pressed') + ' ' + shown;
});
const activeSize = page => page.evaluate(() => Array.from(document.querySelectorAll('.win-size-option.active')).map(b => b.textContent));

describe('bridge client and start-up', () => {
  let page;
  let sentAtLoad;
  before(async () => {
    page = await openPage(browser.context);
    sentAtLoad = await page.evaluate(() => window.__mock.sent.slice());
  });
  after(async () => { await page.close(); });

  it('asks every bound relay for its first update, and none for limitrange', async () => {
    const requested = sentAtLoad.filter(m => m.payload && m.payload.eventType === 'requestInitialUpdate').map(m => m.eventId);
    const expected = [
      ...SLIDER_RELAYS.map(n => '__juce__slider' + n),
      ...TOGGLE_RELAYS.map(n => '__juce__toggle' + n),
      ...COMBO_RELAYS.map(n => '__juce__comboBox' + n)
    ];
    assert.deepEqual([...requested].sort(), [...expected].sort());
    assert.equal(new Set(requested).size, requested.length, 'one request per relay');
    assert.deepEqual(sentAtLoad.filter(m => m.eventId.includes('limitrange')), []);
    assert.equal(await page.evaluate(() => window.__mock.listenerCount('__juce__togglelimitrange')), 0);
  });

  it('calls getUIState first, says it is ready, and calls getUpdateInfo after applying the state, with counting result ids', async () => {
    const calls = sentAtLoad.filter(m => m.eventId === '__juce__invoke').map(m => m.payload);
    assert.deepEqual(calls, [
      { name: 'getUIState', params: [], resultId: 0 },
      { name: 'pageReady', params: [], resultId: 1 },
      { name: 'getUpdateInfo', params: [], resultId: 2 }
    ]);
    assert.equal(await page.evaluate(() => window.__mock.sent.filter(m => m.eventId === 'getCurrentPreset').length), 0);
  });

  it('resolves calls by promise id and ignores unknown ids', async () => {
    const result = await page.evaluate(async () => {
      const first = Juce.callNative('getPresets');
      const second = Juce.callNative('getMidiLearnAssignment');
      window.__mock.emit('__juce__complete', { promiseId: 9999, result: 'stray' });
      window.__mock.emit('__juce__complete', null);
      window.__mock.emit('__juce__complete', 'junk');
      return [await first, await second, Juce.pendingPromises.size];
    });
    assert.deepEqual(result, [['Piano Chords', 'Piano Melody', 'String Section', 'Brass Section', 'Pad Swell'], -1, 0]);
  });

  it('keeps working after malformed relay and page events', async () => {
    const junk = [null, 3, 'text', [], { eventType: 'valueChanged' }, { eventType: 'valueChanged', value: 'high' },
      { eventType: 'propertiesChanged', start: 'x', end: null, choices: 'abc' }, { eventType: 'nonsense', value: 1 }];
    for (const payload of junk) {
      for (const eventId of ['__juce__sliderinsplit', '__juce__togglebypass', '__juce__comboBoxstyle', 'uiStateChanged',
        'currentPresetChanged', 'presetListChanged', 'midiLearnFinished', 'updateStateChanged']) {
        await page.evaluate(([e, p]) => window.__mock.emit(e, p), [eventId, payload]);
      }
    }
    await settle(page);
    assert.deepEqual(page.pageErrors, []);
    assert.equal(await text(page, '#v-insplit'), 'E3');
    await emit(page, '__juce__sliderinsplit', { eventType: 'valueChanged', value: 72 });
    assert.equal(await text(page, '#v-insplit'), 'C4');
  });

  it('loads only files of the bundle', async () => {
    const requested = [];
    const fresh = await browser.context.newPage();
    fresh.on('request', r => requested.push(r.url()));
    await fresh.goto(require('./support/browser.js').PAGE_URL);
    await fresh.evaluate(() => document.fonts.ready);
    await fresh.close();
    const root = 'file://' + path.resolve(__dirname, '../../webui') + '/';
    assert.ok(requested.length > 0);
    assert.deepEqual(requested.filter(u => !u.startsWith(root)), []);
  });

  it('names notes and reads typed values', async () => {
    const names = await page.evaluate(() => [0, 24, 60, 127, 61.4, 200, -5, 'x'].map(midiToNote));
    assert.deepEqual(names, ['C-2', 'C0', 'C3', 'G8', 'C#3', 'G8', 'C-2', 'C-2']);
    const parsed = await page.evaluate(() => ['c3', 'C3', '60', 'Db-1', 'G9', 'E#3', 'FB2', 'B#1', 'CB4', 'C10', '50 ms', '', '  ', 'bb3', '-2.5', 'eb-2']
      .map(parseInputValue));
    assert.deepEqual(parsed, [60, 60, 60, 13, 139, null, null, null, null, null, null, null, null, 70, -2.5, 3]);
    const snapped = await page.evaluate(() => [
      snapSliderValue(52.123, { start: 5, end: 100, interval: 0.01 }),
      snapSliderValue(139, { start: 0, end: 127, interval: 1 }),
      snapSliderValue(2.5, { start: 0, end: 5, interval: 0 }),
      snapSliderValue(-7, { start: -3, end: 3, interval: 1 })
    ]);
    assert.ok(Math.abs(snapped[0] - 52.12) < 1e-9);
    assert.deepEqual(snapped.slice(1), [127, 2.5, -3]);
  });
});

describe('UI state, theme and scaling', () => {
  let page;
  before(async () => { page = await openPage(browser.context, { viewport: { width: 1400, height: 1000 } }); });
  after(async () => { await page.close(); });

  it('marks the nearest stop of the stored size and fits the page to the window whatever size is stored', async () => {
    const cases = [
      [{ windowSizePercent: 120, keyboardVisible: true }, ['100%']],
      [{ windowSizePercent: 0, keyboardVisible: true }, ['100%']],
      [{ keyboardVisible: true }, ['100%']],
      [{ windowSizePercent: 175, keyboardVisible: true }, ['150%']],
      [{ windowSizePercent: 150, keyboardVisible: true }, ['150%']]
    ];
    for (const [state, marked] of cases) {
      await emit(page, 'uiStateChanged', state);
      assert.ok(Math.abs(await zoom(page) - 1000 / 664) < 1e-3, JSON.stringify(state));
      assert.deepEqual(await activeSize(page), marked, JSON.stringify(state));
    }
    const nearest = await page.evaluate(() => [87.5, 125, 175, 60, 300].map(getNearestWindowSizePercent));
    assert.deepEqual(nearest, [100, 100, 150, 75, 200]);
  });

  it('hides the keyboards for a state without keyboardVisible', async () => {
    await emit(page, 'uiStateChanged', { windowSizePercent: 100 });
    assert.equal(await page.locator('#section-keyboard').isVisible(), false);
    assert.equal(await page.evaluate(() => $('app-scale-container').style.height), '500px');
    await emit(page, 'uiStateChanged', { windowSizePercent: 100, keyboardVisible: true });
    assert.equal(await page.evaluate(() => $('app-scale-container').style.height), '644px');
  });

  it('switches the theme, saves it and re-reads the canvas colours', async () => {
    await clearSent(page);
    await page.click('#btn-theme-toggle');
    assert.equal(await page.evaluate(() => document.body.classList.contains('light-theme')), true);
    assert.equal(await themeSwitch(page), 'light');
    assert.equal(await page.evaluate(() => themeColors.accentBlue), '#0ea5e9');
    assert.equal(await page.locator('#logo-light').isVisible(), true);
    assert.equal(await page.locator('#logo-dark').isVisible(), false);
    await page.click('#btn-theme-toggle');
    assert.equal(await themeSwitch(page), 'dark');
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--bg-start').trim()), '#12141c');
    assert.equal(await page.evaluate(() => themeColors.accentBlue), '#7dd3fc');
    await settle(page);
    assert.deepEqual(await invokes(page), [{ name: 'saveTheme', params: [true] }, { name: 'saveTheme', params: [false] }]);
    await emit(page, 'uiStateChanged', { themeIsLight: true, keyboardVisible: true, windowSizePercent: 100 });
    assert.equal(await themeSwitch(page), 'light');
    assert.equal(await page.evaluate(() => getComputedStyle($('app-scale-container')).color), 'rgb(30, 41, 59)');
  });

  it('shows the whole page, centred, in windows of any shape up to 200 %, and marks the size shown', async () => {
    await emit(page, 'uiStateChanged', { keyboardVisible: true, windowSizePercent: 100 });
    // Window, factor, the stop marked in About.
    const cases = [
      [{ width: 1380, height: 996 }, 1.5, '150%'],
      [{ width: 600, height: 400 }, 400 / 664, '75%'],
      [{ width: 2400, height: 1600 }, 2, '200%'],
      [{ width: 1380, height: 800 }, 800 / 664, '100%'],
      [{ width: 1200, height: 700 }, 700 / 664, '100%'],
      [{ width: 1000, height: 760 }, 1000 / 920, '100%'],
      [{ width: 700, height: 500 }, 500 / 664, '75%']
    ];
    for (const [viewport, factor, marked] of cases) {
      const what = `${viewport.width}x${viewport.height}`;
      await page.setViewportSize(viewport);
      await settle(page);
      assert.ok(Math.abs(await zoom(page) - factor) < 1e-3, `${what}: ${await zoom(page)}`);
      const b = await box(page, '#app-scale-container');
      const spare = [b.x, viewport.width - b.x - b.width, b.y, viewport.height - b.y - b.height];
      assert.ok(spare.every(s => s >= 0), `${what}: page inside the window, ${spare}`);
      assert.ok(Math.abs(spare[0] - spare[1]) <= 1 && Math.abs(spare[2] - spare[3]) <= 1, `${what}: page centred, ${spare}`);
      assert.deepEqual(await activeSize(page), [marked], what);
    }
    await page.setViewportSize({ width: 1400, height: 1000 });
  });
});

describe('opening onto existing state', () => {
  const PAGE_EVENTS = ['uiStateChanged', 'keyboardStateChanged', 'chordsChanged', 'midiCaptureChanged', 'presetListChanged',
    'currentPresetChanged', 'midiLearnFinished', 'updateStateChanged'];

  it('says it is ready only with every listener in place, and shows what the native side then sends', async () => {
    const page = await openPage(browser.context, { update: { version: '1.7', url: 'https://kelvane.com/1.7' }, onReady: [
      ['midiCaptureChanged', { state: 3, eventCount: 12, lengthSeconds: 4.5 }],
      ['keyboardStateChanged', { inputNotes: [48, 52, 55], outputNotes: [] }],
      ['chordsChanged', { inputChord: 'C', outputChord: '' }],
      ['updateStateChanged', { available: true, version: '1.7', url: 'https://kelvane.com/1.7' }]
    ] });
    const listening = await page.evaluate(() => window.__mock.listeningAtReady);
    for (const eventId of PAGE_EVENTS) assert.ok(listening.includes(eventId), eventId + ' is heard when the page says it is ready');
    assert.equal(await text(page, '#lbl-capture-status'), 'Captured 12 events.');
    assert.equal(await page.locator('#btn-midi-drag').isVisible(), true);
    assert.equal(await page.locator('#btn-capture-action').isVisible(), false);
    assert.deepEqual(await page.evaluate(() => activeInputNotes), [48, 52, 55]);
    assert.equal(await text(page, '#lbl-chord-in'), 'C');
    await page.click('#title-main');
    await settle(page);
    assert.equal(await text(page, '#lbl-update-status'), 'Update Available! Version 1.7 is available.');
    await page.close();
  });
});

describe('theme palette', () => {
  const PALETTE = {
    '--bg-start': ['#12141c', '#f8fafc'], '--bg-end': ['#101218', '#f1f5f9'],
    '--card-bg-start': ['#20222a', '#ffffff'], '--card-bg-end': ['#181a20', '#f8fafc'],
    '--shadow-dark': ['rgba(0, 0, 0, 0.65)', 'rgba(148, 163, 184, 0.35)'], '--shadow-light': ['rgba(255, 255, 255, 0.05)', '#ffffff'],
    '--text-main': ['#e2e8f0', '#1e293b'], '--text-lbl': ['#94a3b8', '#5f6f86'],
    '--border-color': ['rgba(255, 255, 255, 0.1)', 'rgba(0, 0, 0, 0.08)'], '--accent-purple': ['#8b2be2', '#8b2be2'],
    '--accent-orange': ['#ff963c', '#ff803c'], '--accent-blue': ['#7dd3fc', '#0ea5e9'], '--vivid-blue': ['#096aff', '#096aff'],
    '--knob-bg': ['#1c1e24', '#fafbfc'], '--btn-bg': ['#22242c', '#ffffff'], '--kbd-card-bg': ['#1c1e26', '#f8fafc'],
    '--knob-glow-color': ['#00d2ff', '#0ea5e9'], '--knob-glow-dim': ['rgba(0, 210, 255, 0.4)', 'rgba(14, 165, 233, 0.3)'],
    '--color-scheme': ['dark', 'light'], '--body-bg': ['#07080a', '#cbd5e1'],
    '--purple-text': ['#b57cf2', '#8b2be2'], '--blue-text': ['#5b9bff', '#0a5ce0'], '--sky-text': ['#7dd3fc', '#075985'],
    '--red-text': ['#f07070', '#c53030'],
    '--knob-outset': ['2.5px 2.5px 6px rgba(0, 0, 0, 0.65), -2.5px -2.5px 6px rgba(255, 255, 255, 0.05)',
      '2.5px 2.5px 6px rgba(166, 178, 196, 0.45), -2.5px -2.5px 6px rgba(255, 255, 255, 0.85)'],
    '--sth-shadow': ['2px 2px 5px rgba(200, 200, 200, 0.35), 3px 3px 6px rgba(0, 0, 0, 0.55), -1px -1px 3px rgba(255, 255, 255, 0.12)',
      '2px 2px 5px rgba(0, 0, 0, 0.25)']
  };

  it('defines both sets of custom properties', async () => {
    const page = await openPage(browser.context);
    for (const [index, light] of [[0, false], [1, true]]) {
      await emit(page, 'uiStateChanged', { themeIsLight: light, keyboardVisible: true, windowSizePercent: 100 });
      const read = await page.evaluate(names => names.map(n => getComputedStyle(document.body).getPropertyValue(n).trim()), Object.keys(PALETTE));
      assert.deepEqual(read, Object.values(PALETTE).map(v => v[index]), light ? 'light' : 'dark');
    }
    await page.close();
  });

  it('paints Voice Leading, Strum, Strum Time and Humanize like the other controls of their kind in both themes', async () => {
    const page = await openPage(browser.context);
    // Each part, a part of the same kind it must look like, and what of them is compared.
    const PAIRS = [
      ['#sel-voicelead + .custom-select-trigger', '#sel-style + .custom-select-trigger', ['color', 'backgroundColor', 'borderColor', 'boxShadow']],
      ['#sel-strum + .custom-select-trigger', '#sel-style + .custom-select-trigger', ['color', 'backgroundColor', 'borderColor', 'boxShadow']],
      ['#knob-strumtime', '#knob-maxlow', ['backgroundColor', 'boxShadow']],
      ['#knob-humanize .knob-center', '#knob-maxlow .knob-center', ['backgroundColor', 'boxShadow']],
      ['#knob-humanize .knob-arc', '#knob-maxlow .knob-arc', ['filter']],
      ['#ctrl-strumtime .ctrl-lbl', '.knob-item .ctrl-lbl', ['color', 'fontSize']],
      ['#v-humanize', '#v-maxlow', ['color']]
    ];
    const looks = [];
    for (const light of [false, true]) {
      await emit(page, 'uiStateChanged', { themeIsLight: light, keyboardVisible: true, windowSizePercent: 100 });
      const read = await page.evaluate(pairs => pairs.map(([part, like, properties]) => {
        const style = selector => getComputedStyle(document.querySelector(selector));
        return properties.map(p => [style(part)[p], style(like)[p]]);
      }), PAIRS);
      read.forEach((properties, i) => properties.forEach(([part, like], j) =>
        assert.equal(part, like, `${PAIRS[i][0]} ${PAIRS[i][2][j]} ${light ? 'light' : 'dark'}`)));
      looks.push(JSON.stringify(read));
    }
    assert.notEqual(looks[0], looks[1], 'the themes differ');
    await page.close();
  });
});

describe('Options button and resize corner', () => {
  it('shows Options only in the standalone program and the corner only when asked', async () => {
    const cases = [
      { options: { isStandalone: true, uiState: { showResizeHandle: false } }, optionsShown: true, corner: false },
      { options: { isStandalone: false, uiState: { showResizeHandle: true } }, optionsShown: false, corner: true },
      { options: {}, optionsShown: false, corner: true }
    ];
    for (const c of cases) {
      const page = await openPage(browser.context, c.options);
      assert.equal(await page.locator('#btn-options').isVisible(), c.optionsShown, JSON.stringify(c.options));
      assert.equal(await page.locator('#window-resizer').isVisible(), c.corner, JSON.stringify(c.options));
      await page.close();
    }
  });

  it('keeps the corner clear of the help button at every stop', async () => {
    for (const [width, height] of [[690, 498], [920, 664], [1840, 1328]]) {
      const page = await openPage(browser.context, { viewport: { width, height } });
      const b = await box(page, '#btn-help-toggle');
      // The middle and the lower right edge of the round button.
      const points = [[0.5, 0.5], [0.83, 0.83], [0.95, 0.5], [0.5, 0.95]].map(([fx, fy]) => [b.x + b.width * fx, b.y + b.height * fy]);
      const hit = await page.evaluate(pts => pts.map(([x, y]) => document.elementFromPoint(x, y).closest('button')?.id), points);
      assert.deepEqual(hit, points.map(() => 'btn-help-toggle'), `${width}x${height}`);
      await page.close();
    }
  });

  it('opens the device settings, or the About panel when they are refused', async () => {
    for (const shown of [true, false]) {
      const page = await openPage(browser.context, { isStandalone: true, answers: { showAudioMidiSettings: shown } });
      await clearSent(page);
      await page.click('#btn-options');
      await settle(page);
      const names = (await invokes(page)).map(c => c.name);
      assert.deepEqual(names, shown ? ['showAudioMidiSettings'] : ['showAudioMidiSettings', 'getUpdateInfo']);
      assert.equal(await page.locator('#overlay-about.visible').count(), shown ? 0 : 1);
      await page.close();
    }
  });

  it('asks once for the dragged size when the corner is released', async () => {
    const page = await openPage(browser.context, { viewport: { width: 920, height: 664 } });
    const corner = await box(page, '#window-resizer');
    const cases = [
      { move: [2, 1], sent: [] },
      { move: [450, 10], sent: [150] },
      { move: [20, 322], sent: [150] },
      { move: [4000, 100], sent: [200] },
      { move: [-4000, -10], sent: [75] }
    ];
    for (const c of cases) {
      await clearSent(page);
      const x = corner.x + corner.width / 2;
      const y = corner.y + corner.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + c.move[0] / 2, y + c.move[1] / 2);
      await page.mouse.move(x + c.move[0], y + c.move[1]);
      await page.mouse.up();
      await settle(page);
      assert.deepEqual((await invokes(page)).filter(i => i.name === 'setWindowSize').map(i => i.params[0]), c.sent, JSON.stringify(c.move));
    }
    assert.equal(await zoom(page), 1, 'nothing resizes during the drag');
    await page.close();
  });

  it('ends the drag at a move without the button, whose release it missed', async () => {
    const page = await openPage(browser.context, { viewport: { width: 1400, height: 1000 } });
    await clearSent(page);
    await page.evaluate(() => {
      const corner = $('window-resizer');
      const r = corner.getBoundingClientRect();
      const at = (dx, buttons) => ({ pointerId: 7, isPrimary: true, button: 0, buttons, bubbles: true,
        clientX: r.left + 16 + dx, clientY: r.top + 16, screenX: 500 + dx, screenY: 500 });
      corner.dispatchEvent(new PointerEvent('pointerdown', at(0, 1)));
      window.dispatchEvent(new PointerEvent('pointermove', at(450, 0)));
      window.dispatchEvent(new PointerEvent('pointermove', at(900, 1)));
      window.dispatchEvent(new PointerEvent('pointerup', at(900, 0)));
    });
    await settle(page);
    assert.deepEqual((await invokes(page)).filter(i => i.name === 'setWindowSize'), []);
    await page.close();
  });
});

describe('without a backend', () => {
  let page;
  const warnings = [];
  before(async () => {
    page = await browser.context.newPage();
    page.on('console', m => { if (m.type() === 'warning') warnings.push(m.text()); });
    await page.goto(require('./support/browser.js').PAGE_URL);
    await settle(page);
    await settle(page);
  });
  after(async () => { await page.close(); });

  it('shows the preview values and answers calls itself', async () => {
    const shown = await page.evaluate(() => ['v-insplit', 'v-intrans', 'v-ks', 'v-regsplit', 'v-buf', 'v-maxlow', 'v-maxhigh', 'v-limitlow', 'v-limithigh',
      'v-strumtime', 'v-humanize'].map(id => $(id).textContent));
    assert.deepEqual(shown, ['A4', '0', 'C0', 'C3', '36 ms', '3', '5', 'C0', 'C6', '40 ms', '0 %']);
    assert.ok(warnings.some(w => w.startsWith('JUCE backend not found. Mocking native call:') && w.includes('getUIState')));
    await page.click('#btn-presets');
    await settle(page);
    assert.deepEqual(await page.locator('.preset-item').allTextContents(), ['Piano Chords', 'Piano Melody', 'String Section', 'Brass Section']);
    await page.click('#btn-presets-close');
  });

  it('keeps the controls working and the capture idle', async () => {
    const b = await box(page, '#sl-regsplit');
    await page.mouse.click(b.x + b.width - 1, b.y + 11);
    assert.equal(await text(page, '#v-regsplit'), 'F#8');
    await page.click('#btn-bypass');
    assert.equal(await page.locator('#btn-bypass.on').count(), 1);
    const c = await box(page, '#btn-capture-action');
    await page.mouse.click(c.x + 5, c.y + 5);
    assert.equal(await text(page, '#btn-capture-action'), 'Capture MIDI');
    assert.equal(await page.locator('#btn-options').isVisible(), false);
  });
});
