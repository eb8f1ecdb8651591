// The page as a visitor uses it, from a server that does not compress: the click
// comes as soon as the page asks for it, and from there to the show's first frame
// at most 8 MB came from the network, not counting the music, at render scale 1
// and 2, and over a fast 4G line (9 Mbit/s, 165 ms), where the click comes while
// the data downloads and the data is taken in pieces as they come; with ?turn=0
// the loading gives the browser its turn again and again. The figures of speed
// (the longest task, the times) are printed, never checked. Then the frames change,
// the music plays and the show's clock keeps to the music's time (also after the
// music stalled), Escape ends the show, "Play again" plays it again in the same
// page with no second click, and nothing reaches the console as an error.
//
// node play_test.mjs SITE_DIR
import {clickToFirstFrame, fast4g, launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node play_test.mjs SITE_DIR');
  process.exit(2);
}

const maxBytes = 8e6;
const playMs = 20000;       // how long the clock is watched
const stallMs = 1500;       // the music held this long inside that time
const maxClockGapMs = 100;  // show clock against the music's time

// From the click to the first frame the loading works in turns and the download
// in pieces, as many as they come, however fast this machine: the figures of
// speed are printed (./build.sh bench prints them too), the work's shape checked.
// Where the loading may keep the thread no time at all (?turn=0) it gives the
// browser a turn after every batch, frame and picture upload: thousands.
const minTurns = 150;
async function clickToFirstFrameChecked(browser, url, line = null) {
  const opened = await clickToFirstFrame(browser, url, line);
  if (opened.bytes > maxBytes)
    throw new Error(`${(opened.bytes / 1e6).toFixed(2)} MB came before the first frame (at most 8)`);
  if (line && opened.first.dataPieces < 2)
    throw new Error(`the data came in ${opened.first.dataPieces} piece(s) over a slow line: it was waited on whole`);
  return opened;
}

const server = await serve(siteDir);
const {browser, close} = await launch();
let page, log;
// What the page shows on the canvas (the compositor's picture).
const canvasPicture = async () => (await page.$('#canvas')).screenshot({encoding: 'base64'});

try {
  await runChecks([
    ['render scale 2: from the click to the first frame with 8 MB at most', async () => {
      const other = await clickToFirstFrameChecked(browser, server.url + '?scale=2');
      await other.page.close();
    }],
    ['fast 4G: from a click during the download to the first frame, the data taken in pieces', async () => {
      const other = await clickToFirstFrameChecked(browser, server.url, fast4g);
      await other.page.close();
    }],
    [`?turn=0: the loading gives the browser turn after turn (${minTurns} watched)`, async () => {
      // A turn at every chance makes the loading minutes long: watched until the
      // browser has had its turn minTurns times, or the show's first frame.
      const other = await openPage(browser, server.url + '?turn=0');
      await other.page.waitForSelector('#start:not([hidden])', {timeout: 60000});
      await other.page.click('#start');
      const seen = await waitFor(`${minTurns} turns of the browser`, other.page, 180000,
        (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : (s.loadingTurns >= minTurns || s.frames > 0) && s);
      await other.page.close();
      if (seen.loadingTurns < minTurns)
        throw new Error(`the loading gave the browser ${seen.loadingTurns} turns before the first frame`);
    }],
    ['render scale 1: from the click to the first frame with 8 MB at most, and the frames change',
      async () => {
        ({page, log} = await clickToFirstFrameChecked(browser, server.url));
        const before = await waitFor('a frame past 500 ms of show time', page, 60000, (s) => s.showMs > 500 && s);
        const picture = await canvasPicture();
        await waitFor('a frame 1 s of show time later', page, 60000, (s) => s.showMs > before.showMs + 1000);
        if ((await canvasPicture()) === picture) throw new Error('the canvas did not change over 1 s of show time');
        await waitFor('the title to count frames', page, 60000, (s) => /^\d+$/.test(s.title));
      }],
    [`the show clock keeps within ${maxClockGapMs} ms of the music over ${playMs / 1000} s, with a stall`, async () => {
      const startAudio = await page.evaluate(() => Module.halvekinPage.audio.currentTime * 1000);
      const first = await page.evaluate(() => window.halvekinState.clockSamples.length);
      await new Promise((resolve) => setTimeout(resolve, playMs / 2));
      await page.evaluate((ms) => {
        const audio = Module.halvekinPage.audio;
        audio.pause();
        setTimeout(() => audio.play(), ms);
      }, stallMs);
      await new Promise((resolve) => setTimeout(resolve, playMs / 2 + stallMs));
      const samples = await page.evaluate((k) => window.halvekinState.clockSamples.slice(k), first);
      const audioAdvanced = samples.length ? samples[samples.length - 1].audioMs - startAudio : 0;
      if (audioAdvanced < playMs / 2) throw new Error(`the music advanced only ${audioAdvanced.toFixed(0)} ms`);
      const worst = samples.reduce((w, s) => Math.max(w, Math.abs(s.showMs - s.audioMs)), 0);
      console.log(`     ${samples.length} clock reads over ${(audioAdvanced / 1000).toFixed(1)} s of music: ` +
        `largest gap to the music ${worst.toFixed(1)} ms`);
      if (worst > maxClockGapMs) throw new Error(`the show clock was ${worst.toFixed(0)} ms off the music`);
    }],
    ['Escape ends the show and the page offers to play again', async () => {
      await page.keyboard.press('Escape');
      const ended = await waitFor('the show to end after Escape', page, 30000, (s) => s.phase === 'ended' && s);
      if (!ended.coverShown || !/ended/.test(ended.message)) throw new Error(`the page says "${ended.message}"`);
      if (!(await page.$eval('#start', (b) => !b.hidden && /again/i.test(b.textContent))))
        throw new Error('no "play again" button');
    }],
    ['"Play again" plays the show again in the same page, its music with it', async () => {
      await page.evaluate(() => { window.samePage = true; });
      const first = await page.evaluate(() => window.halvekinState.clockSamples.length);
      await page.click('#start');
      const again = await waitFor('the show to pass 1 s again', page, 120000,
        (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.phase === 'playing' && s.showMs > 1000 && s);
      if (!(await page.evaluate(() => window.samePage))) throw new Error('the page was loaded again');
      // The show's clock and the music's time as one clock read took them both: read
      // apart, a busy machine puts its own delay between them.
      const samples = await page.evaluate((k) => window.halvekinState.clockSamples.slice(k), first);
      const last = samples[samples.length - 1];
      if (!last) throw new Error('the show played again without reading the music\'s time');
      if (Math.abs(last.audioMs - last.showMs) > 1000)
        throw new Error(`the music is at ${last.audioMs.toFixed(0)} ms, the show at ${last.showMs}`);
      console.log(`     playing again: ${((again.firstFrameAt - again.clickedAt) / 1000).toFixed(2)} s from the ` +
        'click to the first frame');
    }],
    ['no error reached the page or its console', async () => {
      const errors = [...log.pageErrors, ...log.console.filter((line) => /^error:/.test(line))];
      if (errors.length) throw new Error(errors.join('; '));
    }],
  ]);
} finally {
  await close();
  await server.close();
}
