'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, settle, invokes, clearSent, emit, text, box } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser({ viewport: { width: 1400, height: 1000 } }); });
after(async () => { await browser.close(); });

const callList = async page => (await invokes(page)).map(c => [c.name, ...c.params]);
const presetNames = page => page.locator('.preset-item').allTextContents();
const browserOpen = async page => (await page.locator('#overlay-presets.visible').count()) === 1;

describe('preset bar and browser', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  async function openBrowser() {
    await page.click('#btn-presets');
    await settle(page);
  }

  async function select(name) {
    await page.locator('.preset-item', { hasText: name }).click();
  }

  it('names the current preset on the pill', async () => {
    assert.equal(await text(page, '#btn-presets'), 'Presets');
    for (const [payload, shown] of [['String Section', 'String Section'], ['', 'Factory Default'], [42, 'Factory Default'], [null, 'Factory Default']]) {
      await emit(page, 'currentPresetChanged', payload);
      assert.equal(await text(page, '#btn-presets'), shown);
    }
  });

  it('lists the presets in the given order on opening', async () => {
    await clearSent(page);
    await openBrowser();
    assert.equal(await browserOpen(page), true);
    assert.deepEqual(await presetNames(page), ['Piano Chords', 'Piano Melody', 'String Section', 'Brass Section', 'Pad Swell']);
    assert.deepEqual(await callList(page), [['getPresets']]);
  });

  it('does nothing for buttons that need a selection when there is none', async () => {
    await clearSent(page);
    for (const id of ['#btn-preset-load', '#btn-preset-delete', '#btn-preset-default', '#btn-preset-export']) await page.click(id);
    await page.fill('#input-preset-name', '');
    await page.click('#btn-preset-save');
    await settle(page);
    assert.deepEqual(await callList(page), []);
    assert.equal(await browserOpen(page), true);
  });

  it('selects an entry, copies its name and loses the selection on a list change', async () => {
    await select('String Section');
    assert.equal(await page.inputValue('#input-preset-name'), 'String Section');
    assert.deepEqual(await page.locator('.preset-item.selected').allTextContents(), ['String Section']);
    await emit(page, 'presetListChanged', ['ignored']);
    assert.equal(await page.locator('.preset-item.selected').count(), 0);
    assert.equal(await page.inputValue('#input-preset-name'), 'String Section');
    await clearSent(page);
    await page.click('#btn-preset-load');
    await settle(page);
    assert.deepEqual(await callList(page), []);
  });

  it('saves the name as typed and refreshes the list', async () => {
    await clearSent(page);
    await page.fill('#input-preset-name', '  My Pads ');
    await page.click('#btn-preset-save');
    await settle(page);
    await settle(page);
    const calls = await callList(page);
    assert.deepEqual(calls[0], ['savePreset', '  My Pads ']);
    assert.ok(calls.slice(1).every(c => c[0] === 'getPresets') && calls.length >= 2);
    assert.ok((await presetNames(page)).includes('  My Pads '));
    assert.equal(await text(page, '#btn-presets'), '  My Pads ');
  });

  it('says in the dialog why a save or an import left something out, until the next try', async () => {
    const message = () => text(page, '#preset-message');
    const before = await presetNames(page);
    const longName = '\u548c'.repeat(84);
    await page.fill('#input-preset-name', longName);
    await page.click('#btn-preset-save');
    await settle(page);
    await settle(page);
    assert.equal(await message(), 'This name is too long: a preset name holds at most 251 bytes, and this one takes 252.');
    assert.equal(await page.locator('.presets-overlay-card #preset-message[role="status"]').isVisible(), true);
    assert.deepEqual(await presetNames(page), before);
    assert.equal(await page.inputValue('#input-preset-name'), longName);

    await page.fill('#input-preset-name', '\u548c'.repeat(83));
    await page.click('#btn-preset-save');
    await settle(page);
    assert.equal(await message(), '');
    assert.equal(await page.locator('#preset-message').isVisible(), false);

    await emit(page, 'presetsSkipped', ['Broken', 'Cut']);
    assert.equal(await message(), 'Not imported (damaged): Broken, Cut');
    await page.click('#btn-preset-bulk-import');
    assert.equal(await message(), '');
    await emit(page, 'presetNotSaved', 42);
    assert.equal(await message(), '');
  });

  it('loads, sets the default, exports and deletes the selection', async () => {
    await clearSent(page);
    await select('Piano Melody');
    await page.click('#btn-preset-export');
    await page.click('#btn-preset-bulk-export');
    await page.click('#btn-preset-load');
    await settle(page);
    assert.equal(await browserOpen(page), false);
    assert.equal(await text(page, '#btn-presets'), 'Piano Melody');
    assert.deepEqual(await callList(page), [['exportPreset', 'Piano Melody'], ['exportPresetBundle', ['Piano Melody']], ['loadPreset', 'Piano Melody']]);

    await openBrowser();
    await clearSent(page);
    await select('Brass Section');
    await page.click('#btn-preset-default');
    await settle(page);
    assert.equal(await browserOpen(page), false);
    assert.deepEqual(await callList(page), [['setDefaultPreset', 'Brass Section']]);

    await openBrowser();
    await select('Pad Swell');
    await clearSent(page);
    await page.click('#btn-preset-delete');
    await settle(page);
    await settle(page);
    assert.equal((await callList(page))[0][1], 'Pad Swell');
    assert.equal(await page.inputValue('#input-preset-name'), '');
    assert.equal((await presetNames(page)).includes('Pad Swell'), false);
    assert.equal(await browserOpen(page), true);
  });

  it('loads on double-click and exports everything when nothing is selected', async () => {
    await clearSent(page);
    await page.click('#btn-preset-bulk-export');
    await page.locator('.preset-item', { hasText: 'Piano Chords' }).dblclick();
    await settle(page);
    const calls = (await callList(page)).filter(c => c[0] !== 'getPresets');
    assert.deepEqual(calls.slice(0, 2), [['exportPresetBundle', []], ['loadPreset', 'Piano Chords']]);
    assert.equal(await browserOpen(page), false);
  });

  it('imports single presets and bundles and refreshes on the answer', async () => {
    await openBrowser();
    await clearSent(page);
    await page.click('#btn-preset-import');
    await settle(page);
    await page.click('#btn-preset-bulk-import');
    await settle(page);
    assert.deepEqual(await callList(page), [['importPreset'], ['getPresets'], ['importPresetBundle'], ['getPresets']]);
  });

  it('asks before a factory reset in its own dialog, Cancel first, and sends nothing when cancelled', async () => {
    const browserDialogs = [];
    const onDialog = dialog => {
      browserDialogs.push(dialog.type());
      return dialog.dismiss();
    };
    page.on('dialog', onDialog);
    const asking = () => page.evaluate(() => ({
      open: $('overlay-confirm').classList.contains('visible'),
      question: [$('lbl-confirm-title').textContent, $('lbl-confirm-text').textContent, $('btn-confirm-accept').textContent],
      focus: document.activeElement.id
    }));
    await clearSent(page);
    // Enter on the focused Cancel, Escape, and a click on Cancel each say no.
    for (const answer of [() => page.keyboard.press('Enter'), () => page.keyboard.press('Escape'), () => page.click('#btn-confirm-cancel')]) {
      await page.click('#btn-preset-factory');
      await settle(page);
      assert.deepEqual(await asking(), { open: true, question: ['Factory Reset', 'Reset to factory default settings?', 'Reset'], focus: 'btn-confirm-cancel' });
      await answer();
      await settle(page);
      assert.deepEqual(await asking(), { open: false, question: ['Factory Reset', 'Reset to factory default settings?', 'Reset'], focus: 'btn-preset-factory' });
    }
    assert.deepEqual(await callList(page), []);
    assert.equal(await browserOpen(page), true);
    await page.click('#btn-preset-factory');
    await settle(page);
    await page.click('#btn-confirm-accept');
    await settle(page);
    await settle(page);
    page.off('dialog', onDialog);
    assert.deepEqual(browserDialogs, []);
    const calls = await callList(page);
    assert.deepEqual(calls.slice(0, 2), [['factoryReset'], ['getPresets']]);
    assert.equal(await browserOpen(page), false);
    assert.equal(await text(page, '#btn-presets'), 'Factory Default');
  });

  it('closes with Close and with a click on the backdrop, not inside the card', async () => {
    await openBrowser();
    await page.click('.presets-overlay-card .about-title');
    assert.equal(await browserOpen(page), true);
    await page.mouse.click(30, 300);
    assert.equal(await browserOpen(page), false);
    await openBrowser();
    await page.click('#btn-presets-close');
    assert.equal(await browserOpen(page), false);
  });

  it('keeps only the newest answer when refreshes overlap', async () => {
    await page.evaluate(() => { refreshPresetsList(); refreshPresetsList(); });
    await settle(page);
    assert.equal((await presetNames(page)).length, new Set(await presetNames(page)).size);
  });
});

describe('MIDI-learn menu', () => {
  let page;
  before(async () => {
    page = await openPage(browser.context, { learn: { buffer: 7 } });
  });
  after(async () => { await page.close(); });

  const menuVisible = async () => (await page.locator('#midi-ctx-menu.visible').count()) === 1;
  const items = () => page.evaluate(() => ({
    learn: $('ctx-learn').style.display !== 'none',
    unlearn: $('ctx-unlearn').style.display !== 'none' ? $('ctx-unlearn').textContent : null
  }));

  async function rightClick(selector, dx = 0.5, dy = 0.5) {
    const b = await box(page, selector);
    await page.mouse.click(b.x + b.width * dx, b.y + b.height * dy, { button: 'right' });
    await settle(page);
  }

  it('offers learning for each control by its parameter id', async () => {
    const cases = [
      ['#sl-insplit', 'insplit'], ['#sl-intrans', 'intrans'], ['#thumb-ks', 'ksstart'], ['#btn-invert', 'ininvert'],
      ['.custom-select:has(#sel-style) .custom-select-trigger', 'style'], ['.custom-select:has(#sel-mode) .custom-select-trigger', 'mode'],
      ['#btn-expand', 'expand'], ['#btn-bypass', 'bypass'], ['#btn-panic', 'panic'], ['#sl-regsplit', 'regsplit'],
      ['#knob-maxlow', 'maxlow'], ['#knob-maxhigh', 'maxhigh'], ['#thumb-limitlow', 'lownote'], ['#thumb-limithigh', 'highnote'],
      ['.custom-select:has(#sel-quantizeroot) .custom-select-trigger', 'qroot'],
      ['.custom-select:has(#sel-quantizescale) .custom-select-trigger', 'qscale'],
      ['.custom-select:has(#sel-voicelead) .custom-select-trigger', 'voicelead'], ['.custom-select:has(#sel-strum) .custom-select-trigger', 'strum'],
      ['#knob-strumtime', 'strumtime'], ['#knob-humanize', 'humanize']
    ];
    for (const [selector, id] of cases) {
      // The open menu, whose corner is at the last pointer, could cover the next control.
      await page.click('#lbl-chord-in');
      await clearSent(page);
      await rightClick(selector);
      assert.deepEqual(await callList(page), [['getMidiLearnAssignment', id]], selector);
      assert.equal(await menuVisible(), true, selector);
      assert.deepEqual(await items(), { learn: true, unlearn: null }, selector);
    }
    await clearSent(page);
    const b = await box(page, '#sl-limitrange');
    const fill = await box(page, '#fill-limitrange');
    await page.mouse.click(fill.x + fill.width / 2, b.y + b.height / 2, { button: 'right' });
    await settle(page);
    assert.deepEqual(await callList(page), [['getMidiLearnAssignment', 'limrange']]);
  });

  it('leaves right-clicks elsewhere alone', async () => {
    await page.mouse.click(5, 5);
    for (const selector of ['#btn-theme-toggle', '#btn-kbd-toggle', '#panel-input .panel-title', '#canvas-kbd-input', '#v-insplit']) {
      await clearSent(page);
      const prevented = await page.locator(selector).evaluate(el => {
        const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 1, clientY: 1 });
        el.dispatchEvent(event);
        return event.defaultPrevented;
      });
      await settle(page);
      assert.equal(prevented, false, selector);
      assert.deepEqual(await callList(page), [], selector);
      assert.equal(await menuVisible(), false, selector);
    }
  });

  it('shows an assignment and removes it', async () => {
    await rightClick('#knob-buf');
    assert.deepEqual(await items(), { learn: false, unlearn: 'Assigned to CC #7 (Unlearn)' });
    await clearSent(page);
    await page.click('#ctx-unlearn');
    await settle(page);
    assert.deepEqual(await callList(page), [['unlearnMidi', 'buffer']]);
    assert.equal(await menuVisible(), false);
    assert.equal(await text(page, '#help-text-display'), 'MIDI assignment removed for buffer.');
    assert.equal(await page.locator('#help-text-display').isVisible(), true);
    await rightClick('#knob-buf');
    assert.deepEqual(await items(), { learn: true, unlearn: null });
  });

  it('arms learning and reports the finished mapping', async () => {
    await page.click('#btn-help-toggle');
    await page.click('#btn-help-toggle');
    assert.equal(await page.locator('#help-text-display').isVisible(), false);
    await rightClick('#btn-bypass');
    await clearSent(page);
    await page.click('#ctx-learn');
    await settle(page);
    assert.deepEqual(await callList(page), [['startMidiLearn', 'bypass']]);
    assert.equal(await text(page, '#help-text-display'), 'MIDI Learn: move a controller for bypass.');
    assert.equal(await page.locator('#help-text-display').isVisible(), true);
    await emit(page, 'midiLearnFinished', { paramId: 'bypass', cc: 64 });
    assert.equal(await text(page, '#help-text-display'), 'Mapped CC #64 to bypass.');
    await emit(page, 'midiLearnFinished', { paramId: 'bypass' });
    assert.equal(await text(page, '#help-text-display'), 'Mapped CC #64 to bypass.');
  });

  it('shows nothing when learning is refused', async () => {
    const refusing = await openPage(browser.context, { answers: { startMidiLearn: false, unlearnMidi: false } });
    const b = await box(refusing, '#btn-expand');
    await refusing.mouse.click(b.x + 5, b.y + 5, { button: 'right' });
    await settle(refusing);
    await refusing.click('#ctx-learn');
    await settle(refusing);
    assert.equal(await refusing.locator('#help-text-display').isVisible(), false);
    await refusing.close();
  });

  it('ignores an assignment answer that arrives after another right-click', async () => {
    const slow = await openPage(browser.context, { learn: { style: 3 }, hold: ['getMidiLearnAssignment'] });
    const style = await box(slow, '.custom-select:has(#sel-style) .custom-select-trigger');
    await slow.mouse.click(style.x + 10, style.y + 5, { button: 'right' });
    const mode = await box(slow, '.custom-select:has(#sel-mode) .custom-select-trigger');
    await slow.mouse.click(mode.x + 10, mode.y + 5, { button: 'right' });
    await settle(slow);
    await slow.evaluate(() => window.__mock.release('getMidiLearnAssignment', 3));
    await settle(slow);
    assert.equal(await slow.evaluate(() => $('ctx-unlearn').style.display), 'none');
    await slow.evaluate(() => window.__mock.release('getMidiLearnAssignment', -1));
    await settle(slow);
    assert.equal(await slow.evaluate(() => $('ctx-learn').style.display), '');
    await slow.close();
  });

  it('closes after a choice in a drop-down list', async () => {
    await page.click('#sel-mode + .custom-select-trigger');
    await rightClick('#sl-ks');
    assert.equal(await menuVisible(), true);
    await page.click('.custom-select.open .custom-select-option >> nth=0');
    assert.equal(await menuVisible(), false);
  });

  it('opens with its corner under the pointer at 150 %, moved inside the window where it would stick out', async () => {
    const zoomed = await openPage(browser.context, { viewport: { width: 1380, height: 996 }, uiState: { windowSizePercent: 150 },
      learn: { highnote: 100 } });
    assert.equal(await zoomed.evaluate(() => currentScaleFactor), 1.5);
    const page = await box(zoomed, '#app-scale-container');
    // A control with room to its right and below, then controls near the right edge (one
    // with the wider text of an assignment).
    for (const [selector, fits] of [['#knob-buf', true], ['#knob-maxhigh', false], ['#thumb-limithigh', false],
      ['.custom-select:has(#sel-quantizescale) .custom-select-trigger', false]]) {
      await zoomed.mouse.click(5, 5);
      const b = await box(zoomed, selector);
      const x = b.x + b.width / 2;
      const y = b.y + b.height / 2;
      await zoomed.mouse.click(x, y, { button: 'right' });
      await settle(zoomed);
      const menu = await box(zoomed, '#midi-ctx-menu');
      if (fits) assert.ok(Math.abs(menu.x - x) <= 2 && Math.abs(menu.y - y) <= 2, `${selector}: menu at ${menu.x},${menu.y}, pointer at ${x},${y}`);
      assert.ok(menu.x >= page.x && menu.y >= page.y && menu.x + menu.width <= page.x + page.width + 1
        && menu.y + menu.height <= page.y + page.height + 1, `${selector}: menu ${JSON.stringify(menu)} inside ${JSON.stringify(page)}`);
    }
    await zoomed.close();
  });
});

describe('About panel and update section', () => {
  let page;
  before(async () => { page = await openPage(browser.context, { update: { version: '1.6', url: 'https://example.test/trevanta' } }); });
  after(async () => { await page.close(); });

  const aboutOpen = async () => (await page.locator('#overlay-about.visible').count()) === 1;
  const updateUi = () => page.evaluate(() => ({
    status: $('lbl-update-status').textContent,
    highlighted: $('lbl-update-status').classList.contains('update-available-text'),
    check: $('btn-check-updates').style.display === 'none' ? null : [$('btn-check-updates').textContent, $('btn-check-updates').disabled],
    install: $('btn-install-update').style.display !== 'none' && $('btn-install-update').classList.contains('flash-glow'),
    skip: $('btn-skip-update').style.display !== 'none'
  }));
  const OFFER_16 = { status: 'Update Available! Version 1.6 is available.', highlighted: true, check: null, install: true, skip: true };
  const NO_OFFER = { status: '', highlighted: false, check: ['Check for Updates', false], install: false, skip: false };

  it('opens from the title and the logo, refreshing the update section first', async () => {
    for (const selector of ['#title-main', '#btn-branding']) {
      await clearSent(page);
      await page.click(selector);
      await settle(page);
      assert.equal(await aboutOpen(), true);
      assert.deepEqual(await callList(page), [['getUpdateInfo']]);
      assert.equal(await text(page, '#lbl-about-title'), 'Trevanta V1.5');
      await page.click('#btn-about-close');
      assert.equal(await aboutOpen(), false);
    }
  });

  it('shows the offer found at start-up', async () => {
    assert.deepEqual(await updateUi(), OFFER_16);
  });

  it('opens the four links through the native side', async () => {
    await page.click('#title-main');
    await clearSent(page);
    for (const id of ['#link-manual', '#link-tutorials', '#link-resources', '#link-website']) await page.click(id);
    await settle(page);
    const calls = await callList(page);
    assert.deepEqual(calls.map(c => c[0]), ['openLink', 'openLink', 'openLink', 'openLink']);
    assert.ok(calls.every(c => /^https:\/\/kelvane\.com\//.test(c[1])));
    assert.equal(new Set(calls.map(c => c[1])).size, 4);
    assert.equal(page.url().endsWith('index.html'), true, 'the page does not navigate');
  });

  it('asks for each window size and marks it at once', async () => {
    await clearSent(page);
    for (const size of ['150%', '75%', '200%', '100%']) {
      await page.locator('.win-size-option', { hasText: size }).click();
      assert.deepEqual(await page.locator('.win-size-option.active').allTextContents(), [size]);
    }
    await page.evaluate(() => { document.querySelector('.win-size-option').dataset.size = '80'; });
    await page.locator('.win-size-option').first().click();
    await settle(page);
    assert.deepEqual(await callList(page), [['setWindowSize', 150], ['setWindowSize', 75], ['setWindowSize', 200], ['setWindowSize', 100]]);
    await page.evaluate(() => { document.querySelector('.win-size-option').dataset.size = '75'; });
    await page.locator('.win-size-option', { hasText: '150%' }).click();
    await emit(page, 'uiStateChanged', { keyboardVisible: true, windowSizePercent: 150 });
    assert.deepEqual(await page.locator('.win-size-option.active').allTextContents(), ['150%']);
    await page.click('#btn-about-close');
  });

  it('stays open on clicks inside the card and closes on the backdrop', async () => {
    await emit(page, 'uiStateChanged', { keyboardVisible: true, windowSizePercent: 100 });
    await page.click('#title-main');
    await page.click('#lbl-about-title');
    assert.equal(await aboutOpen(), true);
    await page.mouse.click(30, 300);
    assert.equal(await aboutOpen(), false);
  });

  it('downloads and skips the offer', async () => {
    await page.click('#title-main');
    await settle(page);
    await clearSent(page);
    await page.click('#btn-install-update');
    await page.click('#btn-skip-update');
    await settle(page);
    assert.deepEqual(await callList(page), [['downloadUpdate'], ['skipUpdate']]);
    assert.deepEqual(await updateUi(), NO_OFFER);
    await emit(page, 'updateStateChanged', { available: true, version: '2.0', url: 'https://example.test/2' });
    assert.equal((await updateUi()).status, 'Update Available! Version 2.0 is available.');
    await emit(page, 'updateStateChanged', { available: false, version: '', url: '' });
    await emit(page, 'updateStateChanged', 'garbage');
    assert.equal((await updateUi()).status, 'Update Available! Version 2.0 is available.', 'events never hide an offer');
  });
});

describe('manual update check', () => {
  const cases = [
    { answer: { success: true, available: true, version: '1.7', url: 'https://example.test/1.7' },
      shown: { status: 'Update Available! Version 1.7 is available.', highlighted: true, check: null, install: true, skip: true } },
    { answer: { success: true, available: false, version: '', url: '' },
      shown: { status: 'You are up to date! Version 1.5 is the latest version.', highlighted: false, check: ['Check for Updates', false], install: false, skip: false } },
    { answer: { success: true, available: false, version: '1.5.0', url: '' },
      shown: { status: 'You are up to date! Version 1.5.0 is the latest version.', highlighted: false, check: ['Check for Updates', false], install: false, skip: false } },
    { answer: { success: false, available: false, version: '', url: '' },
      shown: { status: 'Failed to check for updates. Please check your internet connection.', highlighted: false, check: ['Check for Updates', false], install: false, skip: false } },
    { answer: null,
      shown: { status: 'Error checking for updates. Please try again.', highlighted: false, check: ['Check for Updates', false], install: false, skip: false } }
  ];

  it('shows the checking state and then each kind of answer', async () => {
    const page = await openPage(browser.context, { hold: ['checkForUpdatesManual'] });
    const ui = () => page.evaluate(() => ({
      status: $('lbl-update-status').textContent,
      highlighted: $('lbl-update-status').classList.contains('update-available-text'),
      check: $('btn-check-updates').style.display === 'none' ? null : [$('btn-check-updates').textContent, $('btn-check-updates').disabled],
      install: $('btn-install-update').style.display !== 'none',
      skip: $('btn-skip-update').style.display !== 'none'
    }));
    for (const c of cases) {
      await page.click('#title-main');
      await settle(page);
      await page.click('#btn-check-updates');
      await settle(page);
      const checking = await ui();
      assert.equal(checking.status, 'Checking for updates...');
      assert.deepEqual(checking.check, ['Checking...', true]);
      await page.evaluate(answer => window.__mock.release('checkForUpdatesManual', answer), c.answer);
      await settle(page);
      assert.deepEqual(await ui(), c.shown, JSON.stringify(c.answer));
      await page.click('#btn-about-close');
    }
    await page.close();
  });

  it('keeps a running check when the panel is opened again, so no second one starts', async () => {
    const page = await openPage(browser.context, { hold: ['checkForUpdatesManual'] });
    await page.click('#title-main');
    await settle(page);
    await page.click('#btn-check-updates');
    await page.click('#btn-about-close');
    await page.click('#title-main');
    await settle(page);
    assert.equal(await text(page, '#lbl-update-status'), 'Checking for updates...');
    assert.deepEqual(await page.evaluate(() => [$('btn-check-updates').textContent, $('btn-check-updates').disabled]), ['Checking...', true]);
    await page.evaluate(() => checkForUpdates());
    await settle(page);
    assert.deepEqual(await page.evaluate(() => window.__mock.held()), ['checkForUpdatesManual']);
    await page.evaluate(() => window.__mock.release('checkForUpdatesManual', { success: true, available: false, version: '', url: '' }));
    await settle(page);
    assert.deepEqual(await page.evaluate(() => [$('btn-check-updates').textContent, $('btn-check-updates').disabled]), ['Check for Updates', false]);
    await page.close();
  });
});

describe('hover help', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  const line = () => page.evaluate(() => ({ shown: getComputedStyle($('help-text-display')).display !== 'none', text: $('help-text-display').textContent }));
  const hover = async selector => {
    const b = await box(page, selector);
    await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 3 });
  };

  it('changes nothing while switched off', async () => {
    await hover('#btn-invert');
    assert.deepEqual(await line(), { shown: false, text: 'Hover over controls to learn how they work.' });
  });

  it('describes controls and cards, and falls back to the default text', async () => {
    await page.click('#btn-help-toggle');
    assert.equal(await page.locator('#btn-help-toggle.on').count(), 1);
    const cases = [
      ['#btn-invert', 'Invert: Swaps which side of the split gets generated chords.'],
      ['#sl-insplit', 'Input Split: Notes on the keyboard below/above this split are separated.'],
      ['#knob-buf', 'Buffer: Buffer delay when using Sorted Mode.'],
      ['#btn-presets', 'Presets: Manage and browser voicing presets.'],
      ['#btn-capture-action', 'MIDI Capture: Starts recording output MIDI files.'],
      ['#sel-quantizeroot + .custom-select-trigger', 'Scale Quantizer: Automatically snaps generated chords to scale keys.'],
      ['#knob-maxhigh', 'Max High: Restricts the maximum voice count in the high register.'],
      ['#thumb-limithigh', 'Limit Range: Restricts output notes to a specified MIDI range.'],
      ['#panel-engine .panel-title', 'ENGINE: Controls chord voicing generation algorithms.'],
      ['#sel-voicelead + .custom-select-trigger', 'Voice Leading: Smooth moves each chord to the position nearest the last one.'],
      ['#sel-strum + .custom-select-trigger', "Strum: Plays each chord's notes one after another, up, down or alternating."],
      ['#knob-strumtime', 'Strum Time: Time from the first to the last note of a strummed chord.'],
      ['#v-humanize', "Humanize: Varies each note's velocity and start a little, for a played feel."]
    ];
    for (const [selector, expected] of cases) {
      await hover(selector);
      assert.deepEqual(await line(), { shown: true, text: expected }, selector);
    }
    await hover('#sl-insplit');
    const card = await box(page, '#panel-input');
    await page.mouse.move(card.x + 8, card.y + card.height / 2, { steps: 3 });
    assert.equal((await line()).text, 'Hover over controls to learn how they work.');
    await hover('#lbl-chord-in');
    assert.equal((await line()).text, 'Hover over controls to learn how they work.');
    await page.click('#btn-help-toggle');
    assert.deepEqual((await line()).shown, false);
  });

  it('cuts a long line at its end only', async () => {
    await emit(page, 'midiCaptureChanged', { state: 3, eventCount: 123456, lengthSeconds: 10 });
    await page.click('#btn-help-toggle');
    await hover('#sel-mode + .custom-select-trigger');
    const cut = await page.evaluate(() => {
      const line = $('help-text-display');
      const range = document.createRange();
      range.setStart(line.firstChild, 0);
      range.setEnd(line.firstChild, 1);
      return { overflows: line.scrollWidth > line.clientWidth, firstLeft: range.getBoundingClientRect().left,
        lineLeft: line.getBoundingClientRect().left, ellipsis: getComputedStyle(line).textOverflow };
    });
    assert.equal(cut.overflows, true, 'the text is longer than the line');
    assert.ok(cut.firstLeft >= cut.lineLeft - 0.5, `the start is shown: ${cut.firstLeft} against ${cut.lineLeft}`);
    assert.equal(cut.ellipsis, 'ellipsis');
    await page.click('#btn-help-toggle');
  });
});

describe('walkthrough', () => {
  for (const scale of [75, 100, 150, 200]) {
    it(`steps through the fifteen steps and points at each target at ${scale} %`, async () => {
      const factor = scale / 100;
      const page = await openPage(browser.context, { viewport: { width: Math.round(920 * factor), height: Math.round(664 * factor) }, uiState: { windowSizePercent: scale } });
      const popup = () => page.evaluate(() => ({
        shown: $('walk-popup').classList.contains('visible'),
        title: $('walk-title').textContent,
        above: $('walk-popup').classList.contains('arrow-above'),
        below: $('walk-popup').classList.contains('arrow-below'),
        back: $('btn-walk-prev').style.display !== 'none',
        next: $('btn-walk-next').textContent
      }));
      assert.equal((await popup()).shown, false);
      await page.click('#btn-walkthrough');
      const titles = [];
      for (let step = 0; step < 15; step++) {
        const state = await popup();
        titles.push(state.title);
        assert.equal(state.back, step > 0);
        assert.equal(state.next, step === 14 ? 'Finish' : 'Next ›');
        const target = await page.evaluate(s => {
          const el = walkTargetElement(walkthroughSteps[s].target);
          const r = el.getBoundingClientRect();
          return { x: r.left + r.width / 2, top: r.top, bottom: r.bottom, visible: r.width > 0 };
        }, step);
        const b = await box(page, '#walk-popup');
        if (target.visible) {
          const clamped = await page.evaluate(() => [10, 610].includes(parseFloat($('walk-popup').style.left)));
          if (!clamped) assert.ok(Math.abs(b.x + b.width / 2 - target.x) < 2, `step ${step + 1} is centred on its target`);
          if (state.below) assert.ok(Math.abs(b.y - (target.bottom + 12 * factor)) < 2, `step ${step + 1} sits below`);
          else assert.ok(Math.abs(b.y + b.height - (target.top - 12 * factor)) < 2, `step ${step + 1} sits above`);
        }
        if (step === 0) assert.deepEqual([state.below, state.above], [true, false]);
        if (step === 14) assert.deepEqual([state.below, state.above], [false, true]);
        if (step < 14) await page.click('#btn-walk-next');
      }
      assert.deepEqual(titles, ['Input Split', 'Input Transpose', 'Keyswitch Zone', 'Voicing Style', 'Engine Playback Mode', 'Voice Leading',
        'Strum', 'Buffer Delay', 'Strum Time', 'Humanize', 'Register Split', 'Register Voice Limits', 'Limit Range', 'Scale Quantizer',
        'Preset Browser']);
      await page.click('#btn-walk-prev');
      assert.equal((await popup()).title, 'Scale Quantizer');
      await page.click('#btn-walk-next');
      await page.click('#btn-walk-next');
      assert.equal((await popup()).shown, false);
      await page.click('#btn-walkthrough');
      assert.deepEqual(await popup(), { shown: true, title: 'Input Split', above: false, below: true, back: false, next: 'Next ›' });
      await page.click('#btn-walk-next');
      await page.click('#btn-walk-close');
      assert.equal((await popup()).shown, false);
      await page.close();
    });
  }
});
