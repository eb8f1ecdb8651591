// The page on the screens it meets: at devicePixelRatio 2 and in a 1920 × 1080
// fullscreen the canvas's buffer is as large as the canvas is shown in device
// pixels and the show draws at render scale 2; on a phone (emulated: its
// viewport, pixel ratio and touch), in portrait and in landscape, the whole frame
// is inside the viewport with its aspect kept, the texts say tap, a tap starts the
// show and ending it has a control. Each case leaves a screenshot in OUT_DIR.
//
// node screen_test.mjs SITE_DIR OUT_DIR
import fs from 'node:fs';
import path from 'node:path';

import {KnownDevices} from 'puppeteer-core';

import {launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const [siteDir, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node screen_test.mjs SITE_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, {recursive: true});

const phone = KnownDevices['Pixel 5'];
const playing = (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.phase === 'playing' && s;

// The canvas as laid out (CSS pixels), its buffer, and the viewport.
function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, bufferWidth: canvas.width,
            bufferHeight: canvas.height, viewportWidth: innerWidth, viewportHeight: innerHeight,
            ratio: devicePixelRatio, endShown: !document.getElementById('end').hidden,
            start: document.getElementById('start').textContent, fullscreen: !!document.fullscreenElement};
  });
}

// The canvas's buffer as large as the canvas is shown in device pixels, and a frame
// presented after it became so; scale, when given, the render scale of that frame.
async function expectBuffer(page, what, scale = null) {
  const following = (l) => Math.abs(l.bufferWidth - Math.round((l.right - l.left) * l.ratio)) <= 1 &&
    Math.abs(l.bufferHeight - Math.round((l.bottom - l.top) * l.ratio)) <= 1;
  const followed = await waitFor(`the canvas's buffer to follow its size (${what})`, page, 60000,
    async (s) => playing(s) && following(await layout(page)) && s);
  const state = await waitFor(`a frame at render scale ${scale} (${what})`, page, 60000,
    async (s) => playing(s) && s.frames > followed.frames && (scale === null || s.renderScale === scale) &&
      {...s, ...(await layout(page))});
  if (!following(state)) throw new Error(`${what}: the canvas's buffer changed again: ${JSON.stringify(state)}`);
  console.log(`     ${what}: buffer ${state.bufferWidth} x ${state.bufferHeight}, render scale ${state.renderScale}`);
  return state;
}

// The whole canvas inside the viewport, with the frame's aspect.
async function expectInside(page, what) {
  const l = await layout(page);
  const inside = l.left >= 0 && l.top >= 0 && l.right <= l.viewportWidth + 0.5 && l.bottom <= l.viewportHeight + 0.5;
  const aspect = (l.right - l.left) / (l.bottom - l.top);
  console.log(`     ${what}: viewport ${l.viewportWidth} x ${l.viewportHeight}, canvas at ${l.left.toFixed(0)}, ` +
    `${l.top.toFixed(0)} to ${l.right.toFixed(0)}, ${l.bottom.toFixed(0)}; buffer ${l.bufferWidth} x ${l.bufferHeight}`);
  if (!inside) throw new Error(`${what}: the canvas reaches out of the viewport: ${JSON.stringify(l)}`);
  if (Math.abs(aspect - 4 / 3) > 0.01) throw new Error(`${what}: the canvas's aspect is ${aspect.toFixed(3)}`);
}

const server = await serve(siteDir);
const {browser, close} = await launch({allowSoundWithoutClick: true});

async function withPage(query, prepare, check) {
  const {page, log} = await openPage(browser, server.url + query, prepare);
  try {
    await check(page);
    if (log.pageErrors.length) throw new Error(`page errors: ${log.pageErrors.join('; ')}`);
  } finally {
    await page.close();
  }
}

try {
  await runChecks([
    ['devicePixelRatio 2: a buffer of 1600 x 1200 and frames at render scale 2', () => withPage('?autostart',
      (page) => page.setViewport({width: 1000, height: 800, deviceScaleFactor: 2}),
      async (page) => {
        const l = await expectBuffer(page, 'devicePixelRatio 2', 2);
        if (l.bufferWidth !== 1600 || l.bufferHeight !== 1200) throw new Error('not 1600 x 1200');
        await page.screenshot({path: path.join(outDir, 'dpr2.png')});
      })],
    ['1920 x 1080 fullscreen (F): a buffer of 1920 x 1080 and frames at render scale 2', () => withPage('?autostart',
      (page) => page.setViewport({width: 1920, height: 1080}),
      async (page) => {
        await waitFor('the show to play', page, 180000, playing);
        await page.keyboard.press('f');
        await waitFor('fullscreen', page, 10000, async () => (await layout(page)).fullscreen);
        const l = await expectBuffer(page, 'fullscreen', 2);
        if (l.bufferWidth !== 1920 || l.bufferHeight !== 1080) throw new Error('not 1920 x 1080');
        await page.screenshot({path: path.join(outDir, 'fullscreen-1920x1080.png')});
      })],
    ['a phone in portrait: the texts say tap, a tap starts the show, the frame is inside the viewport', () => withPage('',
      (page) => page.emulate(phone),
      async (page) => {
        await waitFor('the prompt', page, 180000, async () => !(await page.$eval('#start', (b) => b.hidden)));
        const l = await layout(page);
        if (l.start !== 'Tap to start') throw new Error(`the button says "${l.start}"`);
        await page.tap('#start');
        await waitFor('the show to pass 1 s', page, 180000, (s) => playing(s) && s.showMs > 1000);
        await expectBuffer(page, 'portrait');
        await expectInside(page, 'portrait');
        if (!(await layout(page)).endShown) throw new Error('no control to end the show');
        await page.screenshot({path: path.join(outDir, 'phone-portrait.png')});
        await page.setViewport({...phone.viewport, width: phone.viewport.height, height: phone.viewport.width,
                                isLandscape: true});
        await waitFor('the canvas to follow the rotation', page, 10000,
          async () => { const r = await layout(page); return r.right - r.left > 400; });
        await expectBuffer(page, 'landscape');
        await expectInside(page, 'landscape');
        await page.screenshot({path: path.join(outDir, 'phone-landscape.png')});
        await page.tap('#end');
        await waitFor('the show to end after a tap on End', page, 30000, (s) => s.phase === 'ended');
      })],
  ]);
} finally {
  await close();
  await server.close();
}
