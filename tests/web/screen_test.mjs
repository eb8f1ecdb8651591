// The page on the screens it meets: at devicePixelRatio 2 and in a 1920 × 1080
// fullscreen the canvas's buffer is as large as the canvas is shown in device
// pixels and the show draws at render scale 2; on a phone (emulated: its
// viewport, pixel ratio and touch), in portrait and in landscape, the whole frame
// is inside the viewport with its aspect kept, the texts say tap, a tap starts the
// show and ending it has a control, and the screen after the end shows its
// message without the loading picture. On phones upright and on their side, the
// prompt stays inside the frame, clear of the loading picture's text, while
// downloading and when ready. Each case leaves a screenshot in OUT_DIR.
//
// node screen_test.mjs SITE_DIR OUT_DIR
import fs from 'node:fs';
import path from 'node:path';

import {PNG} from 'pngjs';
import {KnownDevices} from 'puppeteer-core';

import {launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const [siteDir, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node screen_test.mjs SITE_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, {recursive: true});

const phone = KnownDevices['Pixel 5'];
const onItsSide = (device) => ({...device, viewport: {...device.viewport, width: device.viewport.height,
                                                      height: device.viewport.width, isLandscape: true}});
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

// The rows of the loading picture (512 x 512, contained in the frame, so as tall
// as it) that its title and "loading" take.
const pictureText = {top: 200 / 512, bottom: 330 / 512};

// The prompt inside the frame, its message above the loading picture's text and
// its progress, amount and button below it.
async function expectPromptClear(page, what) {
  const g = await page.evaluate(() => {
    const box = (id) => {
      const e = document.getElementById(id);
      if (e.hidden) return null;
      const r = e.getBoundingClientRect();
      return {id, top: r.top, bottom: r.bottom, left: r.left, right: r.right};
    };
    return {stage: box('stage'), message: box('message'), below: ['progress', 'amount', 'start'].map(box).filter(Boolean)};
  });
  const height = g.stage.bottom - g.stage.top;
  const textTop = g.stage.top + pictureText.top * height, textBottom = g.stage.top + pictureText.bottom * height;
  const px = (b) => `${b.id} ${b.left.toFixed(0)}, ${b.top.toFixed(0)} to ${b.right.toFixed(0)}, ${b.bottom.toFixed(0)}`;
  console.log(`     ${what}: frame ${px(g.stage)}, the picture's text from ${textTop.toFixed(0)} to ` +
              `${textBottom.toFixed(0)}; ${[g.message, ...g.below].map(px).join('; ')}`);
  for (const b of [g.message, ...g.below])
    if (b.left < g.stage.left - 0.5 || b.right > g.stage.right + 0.5 || b.top < g.stage.top - 0.5 ||
        b.bottom > g.stage.bottom + 0.5)
      throw new Error(`${what}: ${px(b)} reaches out of the frame (${px(g.stage)})`);
  if (g.message.bottom > textTop) throw new Error(`${what}: the message runs over the loading picture's text`);
  for (const b of g.below)
    if (b.top < textBottom) throw new Error(`${what}: ${b.id} runs over the loading picture's text`);
}

// The screen after the end: its message and no loading picture (which says
// "loading"): the frame's middle, where the picture has its text, is black.
async function expectEndedScreen(page, file) {
  const state = await waitFor('the ended screen', page, 10000, (s) => s.phase === 'ended' && s.coverShown && s);
  if (state.message !== 'The show has ended.') throw new Error(`the ended screen says "${state.message}"`);
  const r = await page.$eval('#stage', (e) => { const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
  const [x, y, width, height] = r;
  const band = {x, y: y + pictureText.top * height, width, height: (pictureText.bottom - pictureText.top) * height};
  const png = PNG.sync.read(await page.screenshot({clip: band}));
  let brightest = 0;
  for (let i = 0; i < png.data.length; i += 4)
    brightest = Math.max(brightest, png.data[i], png.data[i + 1], png.data[i + 2]);
  await page.screenshot({path: path.join(outDir, file)});
  if (brightest > 8) throw new Error(`the ended screen shows a picture behind its message (a value of ${brightest})`);
}

// A page that downloads everything but the data until release() is called: the
// prompt stays as it is while the show downloads.
async function holdingData(page) {
  const held = [];
  let holding = true;
  await page.setRequestInterception(true);
  page.on('request', (r) => (holding && /halvekin\.data$/.test(r.url()) ? held.push(r) : r.continue()));
  return () => {
    holding = false;
    for (const r of held.splice(0)) r.continue();
  };
}

// The phones the prompt is looked at on: name, device, screenshot.
const phones = [
  ['Pixel 5 upright', phone, 'prompt-pixel5-portrait.png'],
  ['Pixel 5 on its side', onItsSide(phone), 'prompt-pixel5-landscape.png'],
  ['iPhone SE upright (320 x 568)', KnownDevices['iPhone SE'], 'prompt-iphone-se-portrait.png'],
];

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
        await page.setViewport(onItsSide(phone).viewport);
        await waitFor('the canvas to follow the rotation', page, 10000,
          async () => { const r = await layout(page); return r.right - r.left > 400; });
        await expectBuffer(page, 'landscape');
        await expectInside(page, 'landscape');
        await page.screenshot({path: path.join(outDir, 'phone-landscape.png')});
        await page.tap('#end');
        await waitFor('the show to end after a tap on End', page, 30000, (s) => s.phase === 'ended');
        await expectEndedScreen(page, 'phone-ended.png');
      })],
    ...phones.map(([name, device, file]) => [`${name}: the prompt inside the frame, clear of the loading ` +
      'picture\'s text, while downloading and when ready', async () => {
      let release = null;
      await withPage('', async (page) => {
        await page.emulate(device);
        release = await holdingData(page);
      }, async (page) => {
        await waitFor('the prompt', page, 60000, async () => !(await page.$eval('#start', (b) => b.hidden)));
        await expectPromptClear(page, 'downloading');
        release();
        await waitFor('the show to be ready', page, 180000,
          (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.phase === 'ready');
        await expectPromptClear(page, 'ready');
        await page.screenshot({path: path.join(outDir, file)});
      });
    }]),
  ]);
} finally {
  await close();
  await server.close();
}
