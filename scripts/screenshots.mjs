// Renders the page against the mock native side in the states worth looking at.
// Run after `npm ci` in tests/webui: node scripts/screenshots.mjs [output folder]
import { createRequire } from 'node:module';
import fs from 'node:fs';

const require = createRequire(import.meta.url);
const { launchBrowser } = require('../tests/webui/support/browser.js');
const { openPage, settle, emit } = require('../tests/webui/support/page.js');

const outDir = process.argv[2] || '/tmp/trevanta-shots';
fs.mkdirSync(outDir, { recursive: true });

const PLAYING = {
  keyboards: { inputNotes: [48, 52, 55, 72, 76], outputNotes: [36, 43, 52, 55, 60, 64, 67, 72] },
  chords: { inputChord: 'C', outputChord: 'Cmaj/E' }
};

async function shoot(context, name, { scale = 100, light = false, keyboards = true, update = false, after } = {}) {
  const height = (keyboards ? 664 : 520) * scale / 100;
  const page = await openPage(context, {
    viewport: { width: 920 * scale / 100, height },
    uiState: { themeIsLight: light, keyboardVisible: keyboards, windowSizePercent: scale },
    update: update ? { version: '1.6', url: 'https://kelvane.com/plugins/trevanta/' } : {}
  });
  await emit(page, 'keyboardStateChanged', PLAYING.keyboards);
  await emit(page, 'chordsChanged', PLAYING.chords);
  await emit(page, 'currentPresetChanged', 'Piano Chords');
  if (after) await after(page);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(400);
  await settle(page);
  await page.screenshot({ path: `${outDir}/${name}.png` });
  await page.close();
}

const { context, close } = await launchBrowser();
try {
  for (const light of [false, true]) {
    const theme = light ? 'light' : 'dark';
    await shoot(context, `${theme}-100`, { light });
    await shoot(context, `${theme}-200`, { light, scale: 200 });
    await shoot(context, `${theme}-100-no-keyboards`, { light, keyboards: false });
    await shoot(context, `${theme}-about`, { light, update: true, after: page => page.click('#title-main') });
    await shoot(context, `${theme}-presets`, {
      light,
      after: async page => {
        await page.click('#btn-presets');
        await settle(page);
        await page.locator('.preset-item', { hasText: 'String Section' }).click();
      }
    });
    await shoot(context, `${theme}-dropdown-learn`, {
      light,
      after: async page => {
        await page.click('#btn-help-toggle');
        await page.click('.custom-select:has(#sel-style) .custom-select-trigger');
        const knob = await page.locator('#knob-maxhigh').boundingBox();
        await page.mouse.click(knob.x + 20, knob.y + 20, { button: 'right' });
      }
    });
  }
  await shoot(context, 'walkthrough-step-1', { after: page => page.click('#btn-walkthrough') });
  await shoot(context, 'walkthrough-step-11', {
    after: async page => {
      await page.click('#btn-walkthrough');
      for (let i = 0; i < 10; i++) await page.click('#btn-walk-next');
    }
  });
  await shoot(context, 'capture-ready', { after: page => emit(page, 'midiCaptureChanged', { state: 3, eventCount: 42, lengthSeconds: 8.4 }) });
} finally {
  await close();
}
console.log('screenshots in ' + outDir);
