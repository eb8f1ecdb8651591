// The page's faults. On a damaged copy of the site folder: the data file missing,
// cut short or with bytes changed gives a message on the page naming it, not a
// blank canvas or a crash, whether the server sends it as it is or the browser
// inflates it; inflated bytes the show's readers cannot take are named by the
// show's own check where the page has no digest to compare. The music missing
// gives a silent show, said once in the console and on the page. Opened from a
// file (file://), the page says to serve its folder over HTTP, and how. Query values
// that are wrong are named on the page before anything loads. Escape pressed
// while the show loads is dropped. A server that answers no byte ranges plays the
// show with its music in step, and a seek the music cannot take does not end the
// show.
//
// node faults_test.mjs SITE_DIR
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import zlib from 'node:zlib';

import {copySite, launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node faults_test.mjs SITE_DIR');
  process.exit(2);
}

// Serves the site (with damage(dir) done to a copy), opens query on it and runs check.
async function withSite({damage = null, ranges = true, encoded = false, query = '', prepare}, check) {
  const dir = damage ? copySite(siteDir) : siteDir;
  if (damage) damage(dir);
  const server = await serve(dir, {ranges, encoded});
  const {browser, close} = await launch({allowSoundWithoutClick: true});
  try {
    const {page, log} = await openPage(browser, server.url + query, prepare);
    await check(page, log);
  } finally {
    await close();
    await server.close();
    if (damage) fs.rmSync(dir, {recursive: true, force: true});
  }
}

function replaceWith(dir, name, bytes) {
  fs.unlinkSync(path.join(dir, name));
  if (bytes) fs.writeFileSync(path.join(dir, name), bytes);
}

// The page failed and says so in a message that matches pattern.
async function expectMessage(page, pattern) {
  const state = await waitFor('the page to say what is wrong', page, 120000,
    (s) => !['loading', 'preparing'].includes(s.phase) && s);
  if (state.phase !== 'failed') throw new Error(`the page went on to "${state.phase}"`);
  if (!state.coverShown || !pattern.test(state.message)) throw new Error(`the page says "${state.message}"`);
  console.log(`     the page says: ${state.message}`);
}

const playing = (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.phase === 'playing' && s;

const data = fs.readFileSync(path.join(siteDir, 'halvekin.data'));
const changed = Buffer.from(data);
for (let at = changed.length >> 1; at < (changed.length >> 1) + 64; ++at) changed[at] ^= 0x5a;
// A whole gzip file of the data with one byte of it changed: only the checksum tells.
const inflated = zlib.gunzipSync(data);
inflated[inflated.length >> 1] ^= 1;
const otherData = zlib.gzipSync(inflated);
// A whole gzip file of the data whose loading picture claims to be 2 147 483 644
// pixels wide: it inflates, and only the show's check of its readers' bounds tells.
const unreadable = zlib.gunzipSync(data);
unreadable.writeUInt32LE(0x7ffffffc, 18);
const unreadableData = zlib.gzipSync(unreadable);
// A page on plain http from another host has no SHA-256 to check the inflated data with.
const withoutDigest = (page) => page.evaluateOnNewDocument(() =>
  Object.defineProperty(window.crypto, 'subtle', {get: () => undefined}));

// Each wrong value, and what the message must name.
const wrongQueries = [
  ['?at=abc', /\?at=abc: give show times/], ['?at=-5', /\?at=-5: give show times/],
  ['?at=999999999', /\?at=999999999: give show times/], ['?at=', /\?at=: give show times/],
  ['?at=10,,20', /\?at=10,,20: give show times/],
  ['?bench=-1', /\?bench=-1: give the frames per second/], ['?bench=0', /\?bench=0: give the frames/],
  ['?bench=abc', /\?bench=abc: give the frames/], ['?bench=', /\?bench=: give the frames/],
  ['?scale=3', /\?scale=3: give the render scale, 1, 2 or 4/], ['?scale=', /\?scale=: give the render scale/],
  ['?at=5&bench=30', /\?at and \?bench cannot be used together/],
  ['?turn=1001', /\?turn=1001: give the longest the loading may keep the thread/], ['?turn=x', /\?turn=x: give the/],
];

await runChecks([
  ['halvekin.data missing: the page says it could not be downloaded', () => withSite(
    {damage: (dir) => replaceWith(dir, 'halvekin.data', null)},
    (page) => expectMessage(page, /halvekin\.data.*could not be downloaded.*404/))],
  ...[false, true].flatMap((encoded) => {
    const server = encoded ? 'a server that sends it with Content-Encoding: gzip' : 'a server that sends it as it is';
    return [
      [`halvekin.data cut short, from ${server}: the page says it is incomplete`, () => withSite(
        {encoded, damage: (dir) => replaceWith(dir, 'halvekin.data', data.subarray(0, data.length >> 1))},
        (page) => expectMessage(page, /halvekin\.data.*incomplete/))],
      [`halvekin.data of the right size with bytes changed, from ${server}: the page says it is damaged`,
        () => withSite({encoded, damage: (dir) => replaceWith(dir, 'halvekin.data', changed)},
          // Inflated by the browser, changed bytes can come out longer than this
          // build's data, which the page can tell only from its size.
          (page) => expectMessage(page, encoded ? /halvekin\.data.*(damaged|another build)/ : /halvekin\.data.*damaged/))],
    ];
  }),
  ['halvekin.data inflated by the browser, without a digest, its bytes past the show\'s readers: the page says it ' +
    'is damaged, naming what does not fit', () => withSite(
    {encoded: true, prepare: withoutDigest, damage: (dir) => replaceWith(dir, 'halvekin.data', unreadableData)},
    (page) => expectMessage(page, /halvekin\.data.*damaged: the loading picture: 2147483644 x 512 pixels/))],
  ['halvekin.data whole but of other data: the page says its checksum is not this build\'s', () => withSite(
    {ranges: false, damage: (dir) => replaceWith(dir, 'halvekin.data', otherData)},
    (page) => expectMessage(page, /halvekin\.data.*damaged: its checksum/))],
  ['opened from a file (file://): the page says to serve its folder over HTTP, and how, and loads nothing',
    async () => {
      const {browser, close} = await launch();
      try {
        const {page, log} = await openPage(browser, pathToFileURL(path.resolve(siteDir, 'index.html')).href);
        await expectMessage(page, /serve its folder over HTTP.*python3 -m http\.server.*http:\/\/127\.0\.0\.1:8000\//);
        const loaded = [...log.bytes.keys()].filter((url) => /\.(data|wasm|mp3)$|halvekin\.js$/.test(url));
        if (loaded.length) throw new Error(`the page tried to load ${loaded.join(', ')}`);
      } finally {
        await close();
      }
    }],
  [`${wrongQueries.length} wrong query values: each named on the page, nothing loaded`, async () => {
    const server = await serve(siteDir);
    const {browser, close} = await launch();
    try {
      for (const [query, pattern] of wrongQueries) {
        const {page, log} = await openPage(browser, server.url + query);
        await expectMessage(page, pattern);
        const loaded = [...log.bytes.keys()].filter((url) => /\.(data|wasm|mp3)$|halvekin\.js$/.test(url));
        if (loaded.length) throw new Error(`${query}: the page loaded ${loaded.join(', ')}`);
        await page.close();
      }
    } finally {
      await close();
      await server.close();
    }
  }],
  ['music.mp3 missing: the show plays silent and says so once', () => withSite(
    {damage: (dir) => replaceWith(dir, 'music.mp3', null), query: '?autostart'},
    async (page, log) => {
      const state = await waitFor('the silent show to pass 2 s of show time', page, 180000,
        (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.showMs > 2000 && s);
      const lines = log.console.filter((line) => /playing without music/.test(line));
      if (lines.length !== 1) throw new Error(`${lines.length} console lines about the music: ${lines.join(' | ')}`);
      if (!/without music/.test(state.note)) throw new Error(`the page's note says "${state.note}"`);
      if (log.pageErrors.length) throw new Error(`page errors: ${log.pageErrors.join('; ')}`);
      console.log(`     console: ${lines[0]}`);
    })],
  ['Escape pressed while the show loads is dropped: the show plays', () => withSite({query: '?autostart'},
    async (page) => {
      await page.keyboard.press('Escape'); // downloading
      await waitFor('the show to load', page, 180000, (s) => s.phase !== 'loading');
      await page.keyboard.press('Escape'); // loading, or about to play
      const state = await waitFor('the show to pass 1 s of show time', page, 180000,
        (s) => playing(s) && s.showMs > 1000 && s);
      if (state.phase !== 'playing') throw new Error(`the page is "${state.phase}"`);
    })],
  ['a server without byte ranges: the show keeps to the music, and a seek it cannot take does not end it',
    () => withSite({ranges: false, query: '?autostart'}, async (page) => {
      await waitFor('the show to pass 2 s with its music', page, 180000, (s) => playing(s) && s.showMs > 2000);
      const gap = () => page.evaluate(() => {
        const last = window.halvekinState.clockSamples.slice(-1)[0];
        return last ? Math.abs(last.showMs - last.audioMs) : Infinity;
      });
      if ((await gap()) > 100) throw new Error(`the show is ${await gap()} ms off its music`);
      const before = await page.evaluate(() => window.halvekinState.frames);
      await page.evaluate(() => { Module.halvekinPage.audio.currentTime = 385; });
      await waitFor('60 frames after the seek', page, 60000, (s) => playing(s) && s.frames > before + 60);
      const after = await gap();
      const state = await waitFor('the page', page, 1000, (s) => s);
      if (state.phase !== 'playing' || state.showMs > 390000)
        throw new Error(`after the seek the page is "${state.phase}" at show ms ${state.showMs}`);
      if (after > 1000) throw new Error(`after the seek the show is ${after} ms off its music`);
      console.log(`     after a seek to 385 s: show ms ${state.showMs}, ${after.toFixed(0)} ms from the music`);
    })],
]);
