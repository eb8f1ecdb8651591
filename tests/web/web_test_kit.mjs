// What the web page's tests share: a static server over a folder (sirv, with byte
// ranges and no compression, or a plain one that answers no ranges), Debian's
// headless Chromium drawing WebGL through SwiftShader, the bytes a page took from
// the network, and waits that are bounded and say what they waited for.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';
import sirv from 'sirv';

export const chromium = process.env.HALVEKIN_CHROMIUM || '/usr/bin/chromium';

// The types a static host gives the site's files.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.gz': 'application/gzip', '.mp3': 'audio/mpeg'};

// Every file whole, with its type and length, and never a byte range; with
// encoded, halvekin.data (gzip'd) is sent as a host sends what it knows is gzip:
// with Content-Encoding, which the browser undoes.
function withoutRanges(dir, encoded) {
  return (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
    const file = path.join(dir, path.normalize(name));
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                               'Content-Length': bytes.length,
                               ...(encoded && path.basename(file) === 'halvekin.data' ? {'Content-Encoding': 'gzip'} : {})});
      response.end(request.method === 'HEAD' ? undefined : bytes);
    });
  };
}

// Serves dir on a free local port, uncompressed; returns {url, close}. With
// ranges false the server answers every request with the whole file (and with
// encoded, sends the data as gzip content, above).
export async function serve(dir, {ranges = true, encoded = false} = {}) {
  const server = http.createServer(ranges && !encoded ? sirv(dir, {dev: true, etag: true})
                                                      : withoutRanges(dir, encoded));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A fresh headless Chromium with its own profile, removed on close. Software
// WebGL (SwiftShader through ANGLE); nothing reaches the network but the page's
// own server.
export async function launch({allowSoundWithoutClick = false} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'halvekin-chromium-'));
  const args = ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--window-size=1000,800', `--user-data-dir=${profile}`];
  if (allowSoundWithoutClick) args.push('--autoplay-policy=no-user-gesture-required');
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args, defaultViewport: null,
    protocolTimeout: 120000});
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// A page that records what went wrong in it: uncaught errors and console lines;
// and the bytes each request took from the network (log.bytes: url -> bytes,
// headers included, as they arrived). prepare(page) runs before it navigates.
export async function openPage(browser, url, prepare = async () => {}) {
  const page = await browser.newPage();
  const log = {pageErrors: [], console: [], bytes: new Map()};
  page.on('pageerror', (e) => log.pageErrors.push(e.message));
  page.on('console', (m) => log.console.push(`${m.type()}: ${m.text()}`));
  const network = await page.createCDPSession();
  const urls = new Map();
  network.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  network.on('Network.loadingFinished', (e) => log.bytes.set(urls.get(e.requestId), e.encodedDataLength));
  await network.send('Network.enable');
  await prepare(page);
  await page.goto(url, {waitUntil: 'load', timeout: 60000});
  return {page, log};
}

// The page's own record of where it is (page.js's window.halvekinState).
export function pageState(page) {
  return page.evaluate(() => ({...window.halvekinState, clockSamples: undefined, title: document.title,
    message: document.getElementById('message').textContent, note: document.getElementById('note').textContent,
    coverShown: !document.getElementById('cover').hidden}));
}

// Polls check() until it returns something truthy, at most limitMs; a failure names
// what was waited for and the page's state then.
export async function waitFor(what, page, limitMs, check) {
  const began = Date.now();
  for (;;) {
    const state = await pageState(page);
    const result = await check(state);
    if (result) return result;
    if (Date.now() - began > limitMs)
      throw new Error(`waited ${limitMs / 1000} s for ${what}; the page: ${JSON.stringify(state)}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// Runs the named checks in order, prints each outcome, exits 1 when one failed.
export async function runChecks(checks) {
  let failed = 0;
  for (const [name, check] of checks) {
    const began = Date.now();
    try {
      await check();
      console.log(`ok   ${name} (${((Date.now() - began) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed += 1;
      console.log(`FAIL ${name}: ${e.message}`);
    }
  }
  process.exitCode = failed ? 1 : 0;
}

// A copy of the site folder to damage: the files linked, not copied, except
// those the caller replaces.
export function copySite(site) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'halvekin-site-'));
  for (const name of fs.readdirSync(site)) fs.symlinkSync(path.resolve(site, name), path.join(dir, name));
  return dir;
}

// Long tasks, and the moment the page first painted after the click (the next
// animation frame's), recorded from the page's start.
function watchTasks() {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) window.longTasks.push({start: task.startTime, ms: task.duration});
  }).observe({type: 'longtask', buffered: true});
  window.addEventListener('click', () => {
    const clickedAt = performance.now();
    requestAnimationFrame(() => setTimeout(() => { window.paintedAfterClick = performance.now() - clickedAt; }));
  }, {capture: true, once: true});
}

// A fast 4G line, for Network.emulateNetworkConditions.
export const fast4g = {offline: false, latency: 165, downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8};

// The page opened without its cache (as on a first visit), over LINE if given, and
// clicked as soon as it asks; from the click to the first frame its figures are
// printed: the times, the longest main-thread task (200 ms is the aim: a figure of
// this machine's speed and load, never a failure) and the bytes that came. Returns
// openPage's {page, log} with the page's state at the first frame (first), the
// longest task (longestTaskMs) and the bytes (bytes).
export async function clickToFirstFrame(browser, url, line = null) {
  const opened = await openPage(browser, url, async (page) => {
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(watchTasks);
    if (line) await (await page.createCDPSession()).send('Network.emulateNetworkConditions', line);
  });
  const {page, log} = opened;
  await page.waitForSelector('#start:not([hidden])', {timeout: 60000});
  await page.click('#start');
  const first = await waitFor('the first frame of the show', page, 180000,
    (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.frames > 0 && s);
  const bytes = [...log.bytes].filter(([u]) => /^http/.test(u) && !/music\.mp3$/.test(u));
  const total = bytes.reduce((sum, [, n]) => sum + n, 0);
  const tasks = await page.evaluate((from, to) => window.longTasks.filter((t) => t.start + t.ms >= from && t.start <= to),
    first.clickedAt, first.firstFrameAt);
  const longest = tasks.reduce((worst, t) => Math.max(worst, t.ms), 0);
  const painted = await page.evaluate(() => window.paintedAfterClick);
  console.log(`     render scale ${first.renderScale}${line ? ', fast 4G' : ''}: click to first frame ` +
    `${((first.firstFrameAt - first.clickedAt) / 1000).toFixed(2)} s (after navigation: downloads done ` +
    `${(first.downloadedAt / 1000).toFixed(2)} s, the click ${(first.clickedAt / 1000).toFixed(2)} s), ` +
    `painted ${painted === undefined ? '?' : painted.toFixed(0)} ms after the click, longest task ` +
    `${longest.toFixed(0)} ms (${tasks.length} over 50 ms), ${(total / 1e6).toFixed(2)} MB transferred ` +
    `(${bytes.map(([u, n]) => `${u.replace(/.*\//, '') || 'index.html'} ${(n / 1e6).toFixed(2)}`).join(', ')}), ` +
    `data in ${first.dataPieces} pieces`);
  return {...opened, first, longestTaskMs: longest, bytes: total};
}
