// Renders the round monogram logo into webui/favicon-dark.png (white strokes)
// and webui/favicon-light.png (dark navy strokes), 100 x 97 px on a transparent ground.
// Run after `npm ci` in tests/webui: node scripts/make-favicons.mjs
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const { launchBrowser } = require('../tests/webui/support/browser.js');

const WIDTH = 100;
const HEIGHT = 97;

function logoSvg(stroke) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${WIDTH}" height="${HEIGHT}" viewBox="0 0 100 97">
  <g fill="none" stroke="${stroke}" stroke-linecap="round" stroke-linejoin="round">
    <circle cx="50" cy="48.5" r="44" stroke-width="5"/>
    <circle cx="50" cy="48.5" r="36" stroke-width="1.6" opacity="0.55"/>
    <path d="M37 26 V71" stroke-width="7"/>
    <path d="M66 26 L42.5 49 L66 71" stroke-width="7"/>
    <path d="M54 49 H71" stroke-width="3.2" opacity="0.8"/>
  </g>
</svg>`;
}

const { context, close } = await launchBrowser({ viewport: { width: WIDTH, height: HEIGHT } });
try {
  const page = await context.newPage();
  for (const [file, stroke] of [['favicon-dark.png', '#ffffff'], ['favicon-light.png', '#0f1e3d']]) {
    await page.setContent(`<html><body style="margin:0;background:transparent">${logoSvg(stroke)}</body></html>`);
    await page.screenshot({
      path: path.join(here, '..', 'webui', file),
      omitBackground: true,
      clip: { x: 0, y: 0, width: WIDTH, height: HEIGHT }
    });
  }
} finally {
  await close();
}
