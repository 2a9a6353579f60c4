'use strict';
const { launchBrowser, PAGE_URL } = require('./browser.js');
const { installMockBackend } = require('./mock-backend.js');

// Waits until queued answers, events and the redraw they request have run.
async function settle(page) {
  await page.evaluate(() => new Promise(resolve => {
    setTimeout(() => requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => resolve()), 0)), 0);
  }));
}

// Opens the page against the mock native side (or none with { backend: false }) and
// waits until its start-up calls have been answered.
async function openPage(context, options = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', err => errors.push(err));
  page.pageErrors = errors;
  if (options.viewport) await page.setViewportSize(options.viewport);
  if (options.backend !== false) await page.addInitScript(installMockBackend, options);
  await page.goto(PAGE_URL);
  if (options.backend !== false) {
    await page.waitForFunction(() => window.__mock.invokes().some(c => c.name === 'getUpdateInfo'));
  }
  await settle(page);
  await settle(page);
  return page;
}

const invokes = page => page.evaluate(() => window.__mock.invokes());
const clearSent = page => page.evaluate(() => window.__mock.clear());
const emit = async (page, eventId, payload) => {
  await page.evaluate(([e, p]) => window.__mock.emit(e, p), [eventId, payload]);
  await settle(page);
};
const relaySent = (page, eventId) => page.evaluate(e => window.__mock.relaySent(e), eventId);
const text = (page, selector) => page.locator(selector).textContent();
const box = async (page, selector) => {
  const b = await page.locator(selector).boundingBox();
  if (!b) throw new Error('no box for ' + selector);
  return b;
};

module.exports = { launchBrowser, openPage, settle, invokes, clearSent, emit, relaySent, text, box };
