// Measures, in headless chromium, one redraw of both keyboards at 200 % with ten lit
// notes, whether that redraw forces a layout, and the page's time to first paint.
// Run after `npm ci` in tests/webui: node scripts/perf-probe.mjs
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { launchBrowser } = require('../tests/webui/support/browser.js');
const { openPage, emit } = require('../tests/webui/support/page.js');

const REDRAWS = 200;
const LIT = [48, 52, 55, 59, 62, 64, 67, 71, 74, 79];

const { context, close } = await launchBrowser();
try {
  const page = await openPage(context, { viewport: { width: 1840, height: 1328 }, uiState: { windowSizePercent: 200 } });
  await emit(page, 'keyboardStateChanged', { inputNotes: LIT, outputNotes: LIT });

  const paint = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('paint').map(e => [e.name, e.startTime])));

  const redraw = await page.evaluate(([count]) => {
    const times = [];
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      renderKbd('canvas-kbd-input', kbdInputScroll, activeInputNotes, 'input');
      renderKbd('canvas-kbd-output', kbdOutputScroll, activeOutputNotes, 'output');
      // Reading a pixel waits for the drawing to finish, as the next frame would.
      $('canvas-kbd-output').getContext('2d').getImageData(0, 0, 1, 1);
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    const canvas = $('canvas-kbd-input');
    return { median: times[count >> 1], p90: times[Math.floor(count * 0.9)], backingStore: canvas.width + 'x' + canvas.height };
  }, [REDRAWS]);

  // With the layout made dirty first, a redraw that read any element geometry would
  // make the engine lay out the page inside the call.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const layoutCount = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'LayoutCount').value;
  const forced = await (async () => {
    const before = await layoutCount();
    await page.evaluate(() => {
      document.body.style.paddingTop = document.body.style.paddingTop === '1px' ? '' : '1px';
      renderKbd('canvas-kbd-input', kbdInputScroll, activeInputNotes, 'input');
      renderKbd('canvas-kbd-output', kbdOutputScroll, activeOutputNotes, 'output');
    });
    const during = await layoutCount();
    await page.evaluate(() => {
      document.body.style.paddingTop = document.body.style.paddingTop === '1px' ? '' : '1px';
      document.body.offsetHeight;
    });
    const controlled = await layoutCount();
    return { redrawLayouts: during - before, forcedReadLayouts: controlled - during };
  })();

  console.log(`first paint: ${paint['first-paint']?.toFixed(1)} ms, first contentful paint: ${paint['first-contentful-paint']?.toFixed(1)} ms`);
  console.log(`redraw of both keyboards at 200 % (backing store ${redraw.backingStore}), ten lit notes each: median ${redraw.median.toFixed(3)} ms, 90th percentile ${redraw.p90.toFixed(3)} ms over ${REDRAWS} runs`);
  console.log(`layouts during a redraw with dirty layout: ${forced.redrawLayouts} (a forced geometry read for comparison: ${forced.forcedReadLayouts})`);
} finally {
  await close();
}
