// The page's frames against the offscreen renderer's: the first millisecond of
// every entry of the scene schedule (read from the timeline's own table), and
// the moments of the transitions that draw over a scene, each drawn in the page
// (?at=) and by halvekin-capture --at. A frame passes with a mean absolute error
// of at most 0.01 (channels 0 ... 1) and at most 1 % of its pixels more than 20 %
// off in a channel; a failure names the millisecond, the scene and the figures and
// writes native | web | the pixels off (red) side by side. With --scale N both draw
// at render scale N (the page's ?scale=N, the capture's --scale N).
//
// node frames_test.mjs BUILD_DIR SITE_DIR OUT_DIR [--scale N] [MS,MS,...]
// (the list, when given, compares those show times instead)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {PNG} from 'pngjs';

import {launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const args = process.argv.slice(2);
const scaleAt = args.indexOf('--scale');
const scale = scaleAt >= 0 ? Number(args.splice(scaleAt, 2)[1]) : 1;
const [buildDir, siteDir, outDir, chosen] = args;
if (!outDir || ![1, 2, 4].includes(scale)) {
  console.error('usage: node frames_test.mjs BUILD_DIR SITE_DIR OUT_DIR [--scale 1|2|4] [MS,MS,...]');
  process.exit(2);
}

const width = 800 * scale, height = 600 * scale;
const maxMeanError = 0.01;
const offLevel = 0.2 * 255;    // a channel this far off makes the pixel off
const maxOffShare = 0.01;
// Over the scenes: a crossfade's middle, a fade out, a fade in, black between two
// flashes, a shake window, a glitch burst; and the two frames the emulation first
// drew wrong: the caustic layers in fog and the rippled tunnel's copied glow.
const transitionTimes = [
  [26500, 'crossfade'], [16750, 'fade to black'], [107000, 'fade in'], [299500, 'black'],
  [89000, 'shake'], [234000, 'glitch lines'], [70000, 'fog'], [265000, 'copied glow'],
];

// The rows of the scene schedule in src/show/timeline.cpp: first and last
// millisecond, and what they draw (the scene, or the crossfade of two).
function scheduleRows() {
  const source = fs.readFileSync(new URL('../../src/show/timeline.cpp', import.meta.url), 'utf8');
  const table = source.slice(source.indexOf('schedule_rows[]'), source.indexOf('fade_rows[]'));
  const number = (text) => Number(text.replace(/'/g, ''));
  const rows = [...table.matchAll(/^\s*\{\s*([\d']+),\s*([\d']+),\s*(?:none|S\{(\w+)[^}]*\}),\s*S\{(\w+)/gm)]
    .map((m) => ({first: number(m[1]), last: number(m[2]),
                  what: m[3] ? `crossfade ${m[3]} -> ${m[4]}` : m[4]}));
  if (rows.length < 20) throw new Error(`read only ${rows.length} schedule rows from timeline.cpp`);
  return rows;
}
const schedule = scheduleRows();
function sceneAt(ms) {
  const row = schedule.find((r) => r.first <= ms && ms <= r.last);
  return row ? row.what : '(no scene)';
}

// In the build directory, where the capture tool finds the music (and says nothing
// of playing without it).
function nativeFrames(times) {
  const dir = path.resolve(outDir, 'native');
  fs.mkdirSync(dir, {recursive: true});
  const args = times.flatMap((ms) => ['--at', String(ms)]);
  execFileSync(path.resolve(buildDir, 'tools/halvekin-capture'), [...args, '--scale', String(scale), '--out', dir + '/'],
    {cwd: buildDir, stdio: ['ignore', 'ignore', 'inherit'], timeout: 600000});
  return new Map(times.map((ms) => {
    const png = PNG.sync.read(fs.readFileSync(path.join(dir, `frame-${String(ms).padStart(7, '0')}.png`)));
    return [ms, png];
  }));
}

// The page draws the list, one a frame; its frames are read back bottom row first.
async function webFrames(times) {
  const server = await serve(siteDir);
  const {browser, close} = await launch();
  try {
    const {page, log} = await openPage(browser, `${server.url}index.html?at=${times.join(',')}&scale=${scale}`);
    const began = Date.now();
    await waitFor(`the page to draw the ${times.length} frames`, page, 300000,
      (s) => s.phase === 'ended' || s.phase === 'failed');
    const drawnIn = (Date.now() - began) / 1000;
    if (log.pageErrors.length) throw new Error(`page errors: ${log.pageErrors.join('; ')}`);
    const frames = new Map();
    for (let i = 0; i < times.length; ++i) {
      const frame = await page.evaluate((k, n) => {
        const f = window.halvekinFrames[k];
        if (!f) return null;
        if (f.width !== 800 * n || f.height !== 600 * n) return {ms: f.ms, size: `${f.width} x ${f.height}`};
        let text = '';
        for (let at = 0; at < f.pixels.length; at += 0x8000)
          text += String.fromCharCode.apply(null, f.pixels.subarray(at, at + 0x8000));
        return {ms: f.ms, data: btoa(text)};
      }, i, scale);
      if (!frame) throw new Error(`the page drew ${i} of the ${times.length} frames`);
      if (frame.size) throw new Error(`the page drew ${frame.ms} ms at ${frame.size}, not ${width} x ${height}`);
      frames.set(frame.ms, Buffer.from(frame.data, 'base64'));
    }
    console.log(`the page drew ${times.length} frames in ${drawnIn.toFixed(1)} s`);
    return frames;
  } finally {
    await close();
    await server.close();
  }
}

// Mean absolute error and the share of pixels off, with the mask of those pixels.
function compare(native, web) {
  let sum = 0, off = 0;
  const mask = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const n = (y * width + x) * 4;
      const w = ((height - 1 - y) * width + x) * 4;
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(native.data[n + c] - web[w + c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > offLevel) {
        off += 1;
        mask[y * width + x] = 1;
      }
    }
  return {meanError: sum / (width * height * 3 * 255), offShare: off / (width * height), mask};
}

// native | web | the pixels off in red over the native frame dimmed, at full size.
function writeSideBySide(file, native, web, mask) {
  const out = new PNG({width: width * 3, height});
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const n = (y * width + x) * 4;
      const w = ((height - 1 - y) * width + x) * 4;
      for (let c = 0; c < 3; ++c) {
        out.data[(y * width * 3 + x) * 4 + c] = native.data[n + c];
        out.data[(y * width * 3 + width + x) * 4 + c] = web[w + c];
        out.data[(y * width * 3 + 2 * width + x) * 4 + c] =
          mask[y * width + x] ? (c === 0 ? 255 : 0) : native.data[n + c] >> 2;
      }
      for (let k = 0; k < 3; ++k) out.data[(y * width * 3 + k * width + x) * 4 + 3] = 255;
    }
  fs.writeFileSync(file, PNG.sync.write(out));
}

// Every pair at a quarter of its size, native left, web right, four pairs a row,
// in the order of the table printed beside it.
function writeContactSheet(file, times, natives, webs) {
  const tw = width / 4, th = height / 4, perRow = 4;
  const rows = Math.ceil(times.length / perRow);
  const sheet = new PNG({width: perRow * (2 * tw + 8), height: rows * (th + 8)});
  times.forEach((ms, i) => {
    const ox = (i % perRow) * (2 * tw + 8), oy = Math.floor(i / perRow) * (th + 8);
    for (let y = 0; y < th; ++y)
      for (let x = 0; x < tw; ++x) {
        const n = ((y * 4) * width + x * 4) * 4;
        const w = ((height - 1 - y * 4) * width + x * 4) * 4;
        for (let c = 0; c < 4; ++c) {
          sheet.data[((oy + y) * sheet.width + ox + x) * 4 + c] = c === 3 ? 255 : natives.get(ms).data[n + c];
          sheet.data[((oy + y) * sheet.width + ox + tw + x) * 4 + c] = c === 3 ? 255 : webs.get(ms)[w + c];
        }
      }
  });
  fs.writeFileSync(file, PNG.sync.write(sheet));
}

const times = chosen ? chosen.split(',').map((ms) => [Number(ms), 'chosen'])
  : [...new Map([...schedule.map((r) => [r.first, 'entry start']), ...transitionTimes]).entries()]
    .sort((a, b) => a[0] - b[0]);
const label = new Map(times);
const list = times.map(([ms]) => ms);
fs.mkdirSync(outDir, {recursive: true});

await runChecks([[`${list.length} frames of the page at render scale ${scale} match the offscreen renderer's`, async () => {
  const natives = nativeFrames(list);
  const webs = await webFrames(list);
  const failures = [];
  console.log('      ms  what           MAE    off %   schedule');
  for (const ms of list) {
    const {meanError, offShare, mask} = compare(natives.get(ms), webs.get(ms));
    const scene = sceneAt(ms);
    const passed = meanError <= maxMeanError && offShare <= maxOffShare;
    console.log(`${String(ms).padStart(8)}  ${label.get(ms).padEnd(13)} ${meanError.toFixed(4)}  ${(100 * offShare)
      .toFixed(2).padStart(6)}   ${scene}${passed ? '' : '   FAIL'}`);
    if (!passed) {
      const file = path.join(outDir, `side-by-side-${ms}.png`);
      writeSideBySide(file, natives.get(ms), webs.get(ms), mask);
      failures.push(`${ms} ms (${scene}): MAE ${meanError.toFixed(4)} (at most ${maxMeanError}), ` +
        `${(100 * offShare).toFixed(2)} % of pixels more than 20 % off (at most ${100 * maxOffShare} %); ${file}`);
    }
  }
  writeContactSheet(path.join(outDir, 'contact-sheet.png'), list, natives, webs);
  console.log(`contact sheet (native | web, in the order above): ${path.join(outDir, 'contact-sheet.png')}`);
  if (failures.length) throw new Error(`${failures.length} frames differ:\n  ${failures.join('\n  ')}`);
}]]);
