// The page's faults, each on a damaged copy of the site folder: the data file
// missing or cut short gives a message on the page, not a blank canvas; the music
// missing gives a silent show, said once in the console and on the page.
//
// node faults_test.mjs SITE_DIR
import fs from 'node:fs';
import path from 'node:path';

import {copySite, launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node faults_test.mjs SITE_DIR');
  process.exit(2);
}

// Serves the site with damage(dir) done to a copy, opens query on it and runs check.
async function withDamagedSite(damage, query, check) {
  const dir = copySite(siteDir);
  damage(dir);
  const server = await serve(dir);
  const {browser, close} = await launch();
  try {
    const {page, log} = await openPage(browser, server.url + query);
    await check(page, log);
  } finally {
    await close();
    await server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

function replaceWith(dir, name, bytes) {
  fs.unlinkSync(path.join(dir, name));
  if (bytes) fs.writeFileSync(path.join(dir, name), bytes);
}

// The page failed and says so, naming the data file and what went wrong.
async function expectDataMessage(page, pattern) {
  const state = await waitFor('the page to say the data is unusable', page, 60000,
    (s) => s.phase !== 'loading' && s);
  if (state.phase !== 'failed') throw new Error(`the page went on to "${state.phase}"`);
  if (!state.coverShown || !pattern.test(state.message)) throw new Error(`the page says "${state.message}"`);
  console.log(`     the page says: ${state.message}`);
}

const data = fs.readFileSync(path.join(siteDir, 'halvekin.data'));

await runChecks([
  ['halvekin.data missing: the page says it could not be downloaded', () => withDamagedSite(
    (dir) => replaceWith(dir, 'halvekin.data', null), '',
    (page) => expectDataMessage(page, /halvekin\.data.*could not be downloaded.*404/))],
  ['halvekin.data cut short: the page says it is incomplete', () => withDamagedSite(
    (dir) => replaceWith(dir, 'halvekin.data', data.subarray(0, data.length >> 1)), '',
    (page) => expectDataMessage(page, /halvekin\.data.*incomplete/))],
  ['music.mp3 missing: the show plays silent and says so once', () => withDamagedSite(
    (dir) => replaceWith(dir, 'music.mp3', null), '?autostart',
    async (page, log) => {
      const state = await waitFor('the silent show to pass 2 s of show time', page, 120000,
        (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.showMs > 2000 && s);
      const lines = log.console.filter((line) => /playing without music/.test(line));
      if (lines.length !== 1) throw new Error(`${lines.length} console lines about the music: ${lines.join(' | ')}`);
      if (!/without music/.test(state.note)) throw new Error(`the page's note says "${state.note}"`);
      if (log.pageErrors.length) throw new Error(`page errors: ${log.pageErrors.join('; ')}`);
      console.log(`     console: ${lines[0]}`);
    })],
]);
