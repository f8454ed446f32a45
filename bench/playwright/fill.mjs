// Fills the benchmark page field by field the way Playwright users do (page.fill and friends),
// in the same Debian Chromium; prints the milliseconds the fill took.
// usage: node fill.mjs URL EXECUTABLE
import { chromium } from 'playwright-core';

const [url, executablePath] = process.argv.slice(2);
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath, headless: true, args });
const page = await browser.newPage();
await page.goto(url);
const frames = [page.mainFrame(), ...page.mainFrame().childFrames()];
const start = performance.now();
for (const frame of frames) {
  const fields = await frame.$$eval('input, select', (els) => els.map((e) => [e.id, e.type]));
  for (const [id, type] of fields) {
    const field = frame.locator('#' + id);
    if (type === 'checkbox') await field.setChecked(true);
    else if (type.startsWith('select')) await field.selectOption({ index: 1 });
    else await field.fill('filled ' + id);
  }
}
const elapsed = performance.now() - start;
console.log(JSON.stringify({ fields: (await Promise.all(frames.map((f) => f.$$eval('input, select', (e) => e.length)))).reduce((a, b) => a + b, 0), ms: elapsed }));
await browser.close();
