'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage, settle, invokes, clearSent, emit, text, box } = require('./support/page.js');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const drawn = (page, type) => page.evaluate(t => (t === 'input'
  ? { keys: kbdInputDrawList, size: kbdInputDrawSize }
  : { keys: kbdOutputDrawList, size: kbdOutputDrawSize }), type);

// Client coordinates of a point given in the keyboard's own drawing coordinates.
async function pointOnKeyboard(page, type, x, y) {
  const b = await box(page, '#canvas-kbd-' + type);
  const { size } = await drawn(page, type);
  return { x: b.x + x * b.width / size.w, y: b.y + y * b.height / size.h };
}

async function keyPoint(page, type, note, heightFraction) {
  const { keys, size } = await drawn(page, type);
  const key = keys.find(k => k.note === note);
  assert.ok(key, `note ${note} is drawn`);
  return pointOnKeyboard(page, type, key.x + key.w / 2, size.h * heightFraction);
}

// Colour class of a key body just below the black keys' reach (or inside a black key).
function keyColours(page, type, notes) {
  return page.evaluate(([t, list]) => {
    const canvas = document.getElementById('canvas-kbd-' + t);
    const keys = t === 'input' ? kbdInputDrawList : kbdOutputDrawList;
    const size = t === 'input' ? kbdInputDrawSize : kbdOutputDrawSize;
    const scale = canvas.width / size.w;
    const ctx = canvas.getContext('2d');
    return list.map(note => {
      const key = keys.find(k => k.note === note);
      const y = key.black ? size.h * 0.4 : size.h * 0.64;
      const [r, g, b] = ctx.getImageData(Math.round((key.x + key.w / 2) * scale), Math.round(y * scale), 1, 1).data;
      if (Math.max(r, g, b) < 170 && !key.black) return 'dark';
      if (key.black) return g < 110 && r > 130 ? 'lit' : (Math.max(r, g, b) < 40 ? 'dark' : 'black');
      if (g < 160) return 'lit';
      if (g < r - 12 && g < b - 12) return 'purple';
      if (r < g - 12 && r < b - 6) return 'blue';
      return 'white';
    });
  }, [type, notes]);
}

describe('drawing', () => {
  let page;
  before(async () => {
    page = await openPage(browser.context, { relayValues: { __juce__sliderinsplit: 60, __juce__sliderksstart: 24,
      __juce__sliderlowlimit: 36, __juce__sliderhighlimit: 84, __juce__sliderregsplit: 60 } });
  });
  after(async () => { await page.close(); });

  it('draws 41 white keys from C2 up to note 117 with black key 118 half outside', async () => {
    const { keys, size } = await drawn(page, 'input');
    const whites = keys.filter(k => !k.black);
    const blacks = keys.filter(k => k.black);
    assert.equal(whites.length, 41);
    assert.equal(whites[0].note, 48);
    assert.equal(whites.at(-1).note, 117);
    assert.equal(blacks.at(-1).note, 118);
    assert.ok(blacks.at(-1).x + blacks.at(-1).w > size.w, 'the last black key leaves the canvas');
    const ww = size.w / 41;
    assert.ok(Math.abs(whites[1].x - (ww + 1)) < 1e-9 && Math.abs(whites[1].w - (ww - 2)) < 1e-9);
    assert.ok(Math.abs(blacks[0].w - (0.65 * ww - 1)) < 1e-9);
    assert.deepEqual(keys.slice(0, 41).map(k => k.black), Array(41).fill(false), 'white keys are recorded first');
  });

  it('starts at the white key below a black scroll value', async () => {
    await emit(page, 'uiStateChanged', { themeIsLight: false, keyboardVisible: true, lowestVisibleKey: 49, outputLowestVisibleKey: 0, windowSizePercent: 100, showResizeHandle: true });
    assert.equal((await drawn(page, 'input')).keys[0].note, 48);
    assert.equal((await drawn(page, 'output')).keys[0].note, 0, 'a stored 0 stays 0');
    await emit(page, 'uiStateChanged', { themeIsLight: false, keyboardVisible: true, lowestVisibleKey: 24, outputLowestVisibleKey: 24, windowSizePercent: 100 });
  });

  it('shades the keyswitch zone blue and the chord side purple, lit keys only lit', async () => {
    await emit(page, 'keyboardStateChanged', { inputNotes: [26, 50, 72], outputNotes: [] });
    const notes = [24, 26, 30, 35, 36, 50, 60, 61, 72];
    assert.deepEqual(await keyColours(page, 'input', notes),
      ['blue', 'lit', 'black', 'blue', 'purple', 'lit', 'purple', 'black', 'lit']);
    await page.click('#btn-invert');
    await settle(page);
    assert.deepEqual(await keyColours(page, 'input', [36, 59, 60, 62, 72]), ['white', 'white', 'purple', 'purple', 'lit']);
    await page.click('#btn-invert');
    await settle(page);
  });

  it('darkens output notes outside the limits, lit or not', async () => {
    await emit(page, 'keyboardStateChanged', { inputNotes: [], outputNotes: [35, 60] });
    assert.deepEqual(await keyColours(page, 'output', [35, 36, 60, 84, 86]), ['dark', 'white', 'lit', 'white', 'dark']);
  });

  it('marks the register split on the input keyboard only when it is drawn', async () => {
    const marker = () => page.evaluate(() => {
      const canvas = $('canvas-kbd-input');
      const key = kbdInputDrawList.find(k => k.note === 60);
      if (!key) return null;
      const scale = canvas.width / kbdInputDrawSize.w;
      const [r, g, b] = canvas.getContext('2d').getImageData(Math.round((key.x + key.w / 2) * scale), Math.round(2 * scale), 1, 1).data;
      return r > 200 && g < 90 && b < 90;
    });
    assert.equal(await marker(), true);
    const outputTop = await page.evaluate(() => {
      const canvas = $('canvas-kbd-output');
      const key = kbdOutputDrawList.find(k => k.note === 60);
      const scale = canvas.width / kbdOutputDrawSize.w;
      const [r, g] = canvas.getContext('2d').getImageData(Math.round((key.x + key.w / 2) * scale), Math.round(2 * scale), 1, 1).data;
      return r > 200 && g < 90;
    });
    assert.equal(outputTop, false);
    await emit(page, '__juce__sliderregsplit', { eventType: 'valueChanged', value: 10 });
    assert.equal(await page.evaluate(() => kbdInputDrawList.some(k => k.note === 10)), false);
  });

  it('computes the overlays with zeros before the relays answer', async () => {
    const fresh = await openPage(browser.context, { silentRelays: ['insplit', 'ksstart', 'lowlimit', 'highlimit', 'regsplit'] });
    const texts = await fresh.evaluate(() => ['v-insplit', 'v-ks', 'v-regsplit', 'v-limitlow', 'v-limithigh'].map(id => $(id).textContent));
    assert.deepEqual(texts, ['A5', 'C0', 'C3', 'C-1', 'F5'], 'controls keep their first texts until the relays answer');
    await emit(fresh, 'uiStateChanged', { keyboardVisible: true, lowestVisibleKey: 0, outputLowestVisibleKey: 0, windowSizePercent: 100 });
    assert.deepEqual(await keyColours(fresh, 'input', [0, 11, 12]), ['blue', 'blue', 'white']);
    assert.deepEqual(await keyColours(fresh, 'output', [0, 2]), ['white', 'dark']);
    await fresh.close();
  });

  it('reads no element geometry while drawing', async () => {
    const reads = await page.evaluate(() => {
      let count = 0;
      const restore = [];
      const watch = (proto, name) => {
        const descriptor = Object.getOwnPropertyDescriptor(proto, name);
        const patched = { configurable: true };
        if (descriptor.get) patched.get = function () { count++; return descriptor.get.call(this); };
        else patched.value = function (...args) { count++; return descriptor.value.apply(this, args); };
        Object.defineProperty(proto, name, patched);
        restore.push(() => Object.defineProperty(proto, name, descriptor));
      };
      ['getBoundingClientRect', 'getClientRects'].forEach(n => watch(Element.prototype, n));
      ['clientWidth', 'clientHeight'].forEach(n => watch(Element.prototype, n));
      ['offsetWidth', 'offsetHeight', 'offsetLeft', 'offsetTop'].forEach(n => watch(HTMLElement.prototype, n));
      const originalStyle = window.getComputedStyle;
      window.getComputedStyle = (...args) => { count++; return originalStyle(...args); };
      document.body.style.paddingTop = '1px';
      renderKbd('canvas-kbd-input', 48, [60, 64, 67], 'input');
      renderKbd('canvas-kbd-output', 48, [60, 64, 67], 'output');
      document.body.style.paddingTop = '';
      window.getComputedStyle = originalStyle;
      restore.forEach(fn => fn());
      return count;
    });
    assert.equal(reads, 0);
  });

  it('coalesces redraw requests into one per frame', async () => {
    const renders = await page.evaluate(() => new Promise(resolve => {
      const original = window.renderKbd;
      let calls = 0;
      window.renderKbd = (...args) => { calls++; return original(...args); };
      for (let i = 0; i < 5; i++) drawKeyboards();
      requestAnimationFrame(() => requestAnimationFrame(() => {
        window.renderKbd = original;
        resolve(calls);
      }));
    }));
    assert.equal(renders, 2, 'one drawing of each keyboard');
  });

  it('keeps redrawing after a drawing error', async () => {
    const renders = await page.evaluate(() => new Promise(resolve => {
      const original = window.renderKbd;
      const drawn = [];
      window.renderKbd = (...args) => {
        drawn.push(args[0]);
        if (drawn.length === 1) throw new Error('drawing failed');
        return original(...args);
      };
      drawKeyboards();
      requestAnimationFrame(() => requestAnimationFrame(() => {
        drawKeyboards();
        requestAnimationFrame(() => requestAnimationFrame(() => {
          window.renderKbd = original;
          resolve(drawn);
        }));
      }));
    }));
    assert.deepEqual(renders, ['canvas-kbd-input', 'canvas-kbd-output', 'canvas-kbd-input', 'canvas-kbd-output']);
  });
});

describe('playing', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  const noteCalls = async () => (await invokes(page)).filter(c => c.name === 'noteOn' || c.name === 'noteOff');

  it('plays black keys in their upper part and white keys below them', async () => {
    await clearSent(page);
    for (const [note, fraction] of [[49, 0.3], [48, 0.8], [49, 0.59]]) {
      const p = await keyPoint(page, 'input', note, fraction);
      await page.mouse.move(p.x, p.y);
      await page.mouse.down();
      await page.mouse.up();
    }
    const { keys, size } = await drawn(page, 'input');
    const black = keys.find(k => k.note === 49);
    const below = await pointOnKeyboard(page, 'input', black.x + 2, size.h * 0.8);
    await page.mouse.move(below.x, below.y);
    await page.mouse.down();
    await page.mouse.up();
    await settle(page);
    assert.deepEqual(await noteCalls(), [
      { name: 'noteOn', params: [true, 49, 0.8] }, { name: 'noteOff', params: [true, 49] },
      { name: 'noteOn', params: [true, 48, 0.8] }, { name: 'noteOff', params: [true, 48] },
      { name: 'noteOn', params: [true, 49, 0.8] }, { name: 'noteOff', params: [true, 49] },
      { name: 'noteOn', params: [true, 48, 0.8] }, { name: 'noteOff', params: [true, 48] }
    ]);
  });

  it('plays nothing in the gap between two white keys', async () => {
    await clearSent(page);
    const { size } = await drawn(page, 'output');
    const ww = size.w / 41;
    const gap = await pointOnKeyboard(page, 'output', 3 * ww, size.h * 0.8);
    await page.mouse.move(gap.x, gap.y);
    await page.mouse.down();
    await page.mouse.up();
    await settle(page);
    assert.deepEqual(await noteCalls(), []);
  });

  it('slides from C to E through the gaps and releases on button release', async () => {
    await clearSent(page);
    const { size } = await drawn(page, 'output');
    const start = await keyPoint(page, 'output', 48, 0.8);
    const end = await keyPoint(page, 'output', 52, 0.8);
    const step = (await box(page, '#canvas-kbd-output')).width / size.w * 0.5;
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    for (let x = start.x; x <= end.x; x += step) await page.mouse.move(x, start.y);
    await page.mouse.up();
    await settle(page);
    assert.deepEqual(await noteCalls(), [
      { name: 'noteOn', params: [false, 48, 0.8] }, { name: 'noteOff', params: [false, 48] },
      { name: 'noteOn', params: [false, 50, 0.8] }, { name: 'noteOff', params: [false, 50] },
      { name: 'noteOn', params: [false, 52, 0.8] }, { name: 'noteOff', params: [false, 52] }
    ]);
  });

  it('releases at once when the pointer leaves the canvas', async () => {
    await clearSent(page);
    const p = await keyPoint(page, 'input', 60, 0.8);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x, p.y - 60);
    await settle(page);
    assert.deepEqual(await noteCalls(), [{ name: 'noteOn', params: [true, 60, 0.8] }, { name: 'noteOff', params: [true, 60] }]);
    await page.mouse.up();
    await settle(page);
    assert.equal((await noteCalls()).length, 2, 'nothing more on release');
  });

  it('plays by touch with the first touch point', async () => {
    await clearSent(page);
    const p = await keyPoint(page, 'input', 64, 0.8);
    const q = await keyPoint(page, 'input', 65, 0.8);
    await page.evaluate(([a, b]) => {
      const canvas = $('canvas-kbd-input');
      const touch = point => new Touch({ identifier: 1, target: canvas, clientX: point.x, clientY: point.y });
      const send = (type, point) => canvas.dispatchEvent(new TouchEvent(type, { cancelable: true, bubbles: true,
        touches: point ? [touch(point)] : [], changedTouches: [touch(point || b)] }));
      send('touchstart', a);
      send('touchmove', b);
      send('touchend', null);
    }, [p, q]);
    await settle(page);
    assert.deepEqual(await noteCalls(), [
      { name: 'noteOn', params: [true, 64, 0.8] }, { name: 'noteOff', params: [true, 64] },
      { name: 'noteOn', params: [true, 65, 0.8] }, { name: 'noteOff', params: [true, 65] }
    ]);
  });
});

describe('scrolling, hiding and readouts', () => {
  let page;
  before(async () => { page = await openPage(browser.context); });
  after(async () => { await page.close(); });

  it('scrolls by an octave within 12 to 96 and saves every click', async () => {
    const cases = [
      { state: { lowestVisibleKey: 12, outputLowestVisibleKey: 96 }, clicks: ['#btn-scroll-in-left', '#btn-scroll-out-right'],
        calls: [['saveScrollInput', 12], ['saveScrollOutput', 96]], first: [12, 96] },
      { state: { lowestVisibleKey: 0, outputLowestVisibleKey: 48 }, clicks: ['#btn-scroll-in-left', '#btn-scroll-out-left', '#btn-scroll-out-left'],
        calls: [['saveScrollInput', 12], ['saveScrollOutput', 36], ['saveScrollOutput', 24]], first: [12, 24] },
      { state: { lowestVisibleKey: 90, outputLowestVisibleKey: 48 }, clicks: ['#btn-scroll-in-right'],
        calls: [['saveScrollInput', 96]], first: [96, 48] }
    ];
    for (const c of cases) {
      await emit(page, 'uiStateChanged', Object.assign({ keyboardVisible: true, windowSizePercent: 100 }, c.state));
      await clearSent(page);
      for (const selector of c.clicks) await page.click(selector);
      await settle(page);
      assert.deepEqual((await invokes(page)).map(call => [call.name, ...call.params]), c.calls);
      assert.deepEqual([(await drawn(page, 'input')).keys[0].note, (await drawn(page, 'output')).keys[0].note], c.first);
    }
  });

  it('hides and shows the keyboards with the base height and saves the choice', async () => {
    await clearSent(page);
    await page.click('#btn-kbd-toggle');
    await settle(page);
    assert.equal(await page.locator('#section-keyboard').isVisible(), false);
    assert.equal(await page.locator('#btn-kbd-toggle.active').count(), 0);
    assert.equal((await box(page, '#app-scale-container')).height, 500);
    const hidden = await page.locator('#canvas-kbd-input').boundingBox();
    assert.equal(hidden, null);
    await page.click('#btn-kbd-toggle');
    await settle(page);
    assert.equal((await box(page, '#app-scale-container')).height, 644);
    assert.equal(await page.locator('#btn-kbd-toggle.active').count(), 1);
    assert.deepEqual(await invokes(page), [{ name: 'saveKeyboardVisible', params: [false] }, { name: 'saveKeyboardVisible', params: [true] }]);
  });

  it('finds no key while the keyboards are hidden', async () => {
    await page.click('#btn-kbd-toggle');
    const found = await page.evaluate(() => keyUnderPointer($('canvas-kbd-input'), 100, 500));
    assert.equal(found, null);
    await page.click('#btn-kbd-toggle');
  });

  it('lights the notes of the last event and ignores malformed ones', async () => {
    await emit(page, 'keyboardStateChanged', { inputNotes: [60, 64], outputNotes: [48, 'x', null, 55.2] });
    assert.deepEqual(await page.evaluate(() => [activeInputNotes, activeOutputNotes]), [[60, 64], [48, 55]]);
    for (const bad of [null, 7, 'notes', []]) await emit(page, 'keyboardStateChanged', bad);
    assert.deepEqual(await page.evaluate(() => [activeInputNotes, activeOutputNotes]), [[60, 64], [48, 55]]);
    await emit(page, 'keyboardStateChanged', { inputNotes: 'x' });
    assert.deepEqual(await page.evaluate(() => [activeInputNotes, activeOutputNotes]), [[], []]);
  });

  it('names the chords, and shows nothing before the first and for missing names', async () => {
    assert.deepEqual([await text(page, '#lbl-chord-in'), await text(page, '#lbl-chord-out')], ['', '']);
    const cases = [
      [{ inputChord: 'Cmaj7', outputChord: 'Cmaj7/E' }, ['Cmaj7', 'Cmaj7/E']],
      [{ inputChord: 'Am', outputChord: '' }, ['Am', '']],
      [{}, ['', '']],
      [{ inputChord: 5, outputChord: ['G'] }, ['', '']],
      [null, ['', '']]
    ];
    for (const [payload, shown] of cases) {
      await emit(page, 'chordsChanged', payload);
      assert.deepEqual([await text(page, '#lbl-chord-in'), await text(page, '#lbl-chord-out')], shown, JSON.stringify(payload));
    }
    assert.deepEqual(page.pageErrors, []);
  });
});
