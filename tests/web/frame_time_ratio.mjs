// A measurement, not a test: each schedule entry's median frame time in the page
// (headless Chromium, SwiftShader) against halvekin-capture --bench (Mesa,
// offscreen) over the same frames, and the page's time from navigation to its
// first frame. Both draw the whole show at FPS frames a second of show time, as
// fast as they can, after the show's own loading and rehearsal.
//
// node frame_time_ratio.mjs BUILD_DIR SITE_DIR [FPS]   (FPS 2 by default: 801 frames)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launch, openPage, serve, waitFor} from './web_test_kit.mjs';

const [buildDir, siteDir, fpsText = '2'] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node frame_time_ratio.mjs BUILD_DIR SITE_DIR [FPS]');
  process.exit(2);
}
const fps = Number(fpsText);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const json = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'halvekin-bench-')), 'bench.json');
execFileSync(path.join(buildDir, 'tools/halvekin-capture'), ['--bench', '--fps', String(fps), '--json', json],
  {stdio: ['ignore', 'ignore', 'inherit']});
const native = JSON.parse(fs.readFileSync(json, 'utf8'));

const server = await serve(siteDir);
const {browser, close} = await launch();
let web, firstFrameAt;
try {
  const {page} = await openPage(browser, `${server.url}index.html?bench=${fps}`);
  const state = await waitFor('the page to draw the whole show', page, 3600000,
    (s) => s.phase === 'ended' || s.phase === 'failed' ? s : null);
  if (state.phase === 'failed') throw new Error(state.error);
  firstFrameAt = state.firstFrameAt;
  web = await page.evaluate(() => window.halvekinFrameTimes);
} finally {
  await close();
  await server.close();
}

console.log(`page: navigation to first frame ${(firstFrameAt / 1000).toFixed(2)} s; ${web.length} frames timed`);
console.log('entry'.padEnd(56) + '    frames  native ms     web ms   web/native');
const ratios = [];
for (const row of native.rows) {
  const times = web.filter((f) => f.ms >= row.first_ms && f.ms <= row.last_ms).map((f) => f.frameMs);
  if (!times.length) continue;
  const webMedian = median(times);
  const ratio = webMedian / row.median_ms;
  ratios.push(ratio);
  console.log(`${row.entry.slice(0, 56).padEnd(56)} ${String(row.frames).padStart(9)} ${row.median_ms.toFixed(1)
    .padStart(10)} ${webMedian.toFixed(1).padStart(10)} ${ratio.toFixed(2).padStart(12)}`);
}
console.log(`median of the entries' ratios: ${median(ratios).toFixed(2)}; range ${Math.min(...ratios).toFixed(2)}` +
  ` ... ${Math.max(...ratios).toFixed(2)}`);
