// The page around the show: downloads halvekin.data with a progress bar, gets the
// music ready, waits for a click (browsers start sound only after one), then runs
// the show (halvekin.js, its main started here). Keys: Escape ends the show, F
// toggles fullscreen; no other control sits on the canvas.
//
// Query parameters, for tests and measurement: ?at=MS,MS,... draws exactly those
// show times, one a frame, and hands each frame to window.halvekinFrames;
// ?bench=N draws the whole show at N frames a second of show time as fast as it
// can and puts each frame's time into window.halvekinFrameTimes (see
// page_services.js); ?autostart starts without the click (a test browser allows
// sound without one).
'use strict';

(function() {
  const params = new URLSearchParams(location.search);
  const cover = document.getElementById('cover');
  const message = document.getElementById('message');
  const progress = document.getElementById('progress');
  const bar = progress.firstElementChild;
  const startButton = document.getElementById('start');
  const note = document.getElementById('note');
  const stage = document.getElementById('stage');

  // The show times halvekin-capture --bench --fps N draws: k * 1000 / N up to the
  // show's last millisecond and one past it, 400 001.
  function benchTimes(fps) {
    const times = [];
    for (let k = 0; Math.floor(k * 1000 / fps) < 400001; ++k) times.push(Math.floor(k * 1000 / fps));
    return times;
  }

  // What the web backend reads (page_services.js).
  const page = {
    resources: {},
    audio: null,
    musicProblem: null,
    keys: [],
    frameTimes: params.has('at') ? params.get('at').split(',').filter(Boolean).map(Number)
      : params.has('bench') ? benchTimes(Number(params.get('bench'))) : null,
    captureFrames: params.has('at'),
    onFrame: (ms, pixels) => { window.halvekinFrames.push({ms, pixels}); },
    onFrameTime: (ms, frameMs) => { window.halvekinFrameTimes.push({ms, frameMs}); },
    onPresent: (showMs) => {
      if (window.halvekinState.firstFrameAt === null) window.halvekinState.firstFrameAt = performance.now();
      window.halvekinState.frames += 1;
      window.halvekinState.showMs = showMs;
    },
    // The show's clock against the music's own time at the same moment.
    onClock: (showMs) => {
      if (page.audio) window.halvekinState.clockSamples.push({showMs, audioMs: page.audio.currentTime * 1000});
    },
    onSilent: (reason) => sayNoMusic(reason, true),
    onEnded: () => ended(),
  };
  // What tests and the curious can watch: where the page is (loading, ready,
  // playing, ended, failed), frames presented, the show ms of the last one.
  // Times in page ms since navigation: everything downloaded, and the show's first frame.
  window.halvekinState = {phase: 'loading', frames: 0, showMs: 0, readyAt: null, firstFrameAt: null,
                          clockSamples: [], silent: null, error: null};
  window.halvekinFrames = [];
  window.halvekinFrameTimes = [];

  function fail(text) {
    window.halvekinState.phase = 'failed';
    window.halvekinState.error = text;
    cover.hidden = false;
    progress.hidden = true;
    startButton.hidden = true;
    message.textContent = text;
  }

  // Once on the page; in the console once too: the show itself writes the line
  // when it finds no music at its start, this page when the music fails later.
  function sayNoMusic(reason, toConsole) {
    const line = 'halvekin: playing without music: ' + reason;
    if (window.halvekinState.silent) return;
    window.halvekinState.silent = line;
    if (toConsole) console.warn(line);
    note.textContent = 'Playing without music: ' + reason + '.';
  }

  // halvekin.data, with the download's progress; its size must be the parts' sum.
  async function fetchData() {
    const parts = window.halvekinDataParts;
    const total = parts.reduce((sum, p) => sum + p.size, 0);
    let response;
    try {
      response = await fetch('halvekin.data');
    } catch (e) {
      throw new Error('The show\'s data (halvekin.data) could not be downloaded: ' + e.message);
    }
    if (!response.ok)
      throw new Error('The show\'s data (halvekin.data) could not be downloaded: HTTP ' + response.status + ' ' +
                      response.statusText);
    const data = new Uint8Array(total);
    const reader = response.body.getReader();
    let received = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (received + value.length > total)
        throw new Error('The show\'s data (halvekin.data) is larger than this page expects: ' +
                        'it belongs to another build.');
      data.set(value, received);
      received += value.length;
      bar.style.width = (100 * received / total).toFixed(1) + '%';
    }
    if (received !== total)
      throw new Error('The show\'s data (halvekin.data) is incomplete: ' + received + ' of ' + total +
                      ' bytes arrived.');
    let at = 0;
    for (const p of parts) {
      page.resources[p.id] = data.subarray(at, at + p.size);
      at += p.size;
    }
  }

  // The music, ready to play (or why not, in words that follow "music.mp3: ");
  // bounded, so that a server that never answers leaves a silent show rather than
  // none.
  const musicWaitMs = 20000;
  function prepareMusic() {
    return new Promise((resolve) => {
      const audio = new Audio();
      audio.preload = 'auto';
      const timer = setTimeout(() => settle(null, 'did not load within ' + musicWaitMs / 1000 + ' s'), musicWaitMs);
      function settle(ready, problem) {
        clearTimeout(timer);
        audio.oncanplay = audio.onerror = null;
        if (!ready) {
          audio.removeAttribute('src');
          audio.load();
        }
        resolve({audio: ready, problem});
      }
      audio.oncanplay = () => settle(audio, null);
      // The element tells a missing file from a damaged one only as a format error.
      audio.onerror = () => {
        const error = audio.error && audio.error.message ? audio.error.message : 'not MP3';
        fetch('music.mp3', {method: 'HEAD'})
          .then((r) => settle(null, r.ok ? 'cannot be played (' + error + ')'
                                         : 'not on the server (HTTP ' + r.status + ')'))
          .catch(() => settle(null, 'cannot be downloaded'));
      };
      audio.src = 'music.mp3';
    });
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error('The show\'s program (' + src + ') could not be downloaded.'));
      document.body.appendChild(script);
    });
  }

  function start() {
    startButton.hidden = true;
    window.halvekinState.phase = 'playing';
    cover.hidden = true;
    document.getElementById('canvas').focus();
    try {
      Module.callMain([]);
    } catch (e) {
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) fail('The show stopped: ' + e);
    }
  }

  function ended() {
    if (window.halvekinState.phase === 'failed') return;
    window.halvekinState.phase = 'ended';
    document.title = 'halvekin';
    if (document.fullscreenElement) document.exitFullscreen();
    cover.hidden = false;
    progress.hidden = true;
    message.textContent = 'The show has ended.';
    startButton.textContent = 'Play again';
    startButton.onclick = () => location.reload();
    startButton.hidden = false;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }

  document.getElementById('fullscreen').onclick = toggleFullscreen;
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      page.keys.push(27);
    } else if ((e.key === 'f' || e.key === 'F') && !e.ctrlKey && !e.altKey && !e.metaKey) {
      toggleFullscreen();
    } else {
      return;
    }
    e.preventDefault();
  });

  // Lines the show writes to its standard error ("halvekin: ...") are its own
  // messages: the console gets them, and a failure to start shows on the page.
  window.Module = {
    canvas: document.getElementById('canvas'),
    halvekinPage: page,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      if (/^halvekin: playing without music/.test(text)) return; // said once, by sayNoMusic
      if (/^halvekin: /.test(text) && window.halvekinState.phase === 'playing') fail(text);
    },
    onAbort: (what) => fail('The show stopped: ' + what),
  };

  async function load() {
    const runtimeReady = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
    // Drawing chosen show times (?at, ?bench) plays no music.
    const music = page.frameTimes ? Promise.resolve({audio: null, problem: 'not played while drawing chosen times'})
                                  : prepareMusic();
    await Promise.all([fetchData(), loadScript('halvekin.js')]);
    await runtimeReady;
    message.textContent = 'Getting the music ready…';
    const {audio, problem} = await music;
    page.audio = audio;
    if (!audio) {
      page.musicProblem = problem;
      sayNoMusic(problem, false);
    }
    progress.hidden = true;
    window.halvekinState.phase = 'ready';
    window.halvekinState.readyAt = performance.now();
    if (params.has('autostart') || page.frameTimes) {
      start();
      return;
    }
    message.textContent = 'halvekin: 400 seconds of real-time graphics and music. Escape ends it, F for fullscreen.';
    startButton.hidden = false;
    startButton.onclick = start;
  }

  window.addEventListener('error', (e) => fail('The show stopped: ' + e.message));
  load().catch((e) => fail(e.message));
})();
