// The page as a visitor uses it: it loads, a click starts the show, the frames
// change, the music plays and the show's clock keeps to the music's time (also
// after the music stalled), no error reaches the page, Escape ends the show and
// the page offers to play again.
//
// node play_test.mjs SITE_DIR
import {launch, openPage, runChecks, serve, waitFor} from './web_test_kit.mjs';

const [siteDir] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node play_test.mjs SITE_DIR');
  process.exit(2);
}

const playMs = 20000;       // how long the clock is watched
const stallMs = 1500;       // the music held this long inside that time
const maxClockGapMs = 100;  // show clock against the music's time

const server = await serve(siteDir);
const {browser, close} = await launch();
const {page, log} = await openPage(browser, server.url);
// What the page shows on the canvas (the compositor's picture: the canvas's own
// buffer is not kept after it is shown).
const canvasPicture = async () => (await page.$('#canvas')).screenshot({encoding: 'base64'});

try {
  await runChecks([
    ['the page loads and asks for a click', async () => {
      await waitFor('the data, the program and the music to load', page, 120000,
        (s) => s.phase === 'failed' ? Promise.reject(new Error(s.error)) : s.phase === 'ready');
      if (!(await page.$eval('#start', (b) => !b.hidden))) throw new Error('no "click to start" button shown');
    }],
    ['a click starts the show and its frames change', async () => {
      await page.click('#start');
      const first = await waitFor('the first frame of the show', page, 60000, (s) => s.frames > 0 && s);
      console.log(`     load to first frame: ${(first.firstFrameAt / 1000).toFixed(2)} s after navigation ` +
        '(the click included)');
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
    ['no error reached the page', async () => {
      if (log.pageErrors.length) throw new Error(log.pageErrors.join('; '));
    }],
  ]);
} finally {
  await close();
  await server.close();
}
