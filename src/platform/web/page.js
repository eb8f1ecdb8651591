// The page around the show. At once it downloads the show's program (compiled
// while it streams in) and its data (gzip'd, inflated as it arrives, checked
// against the checksum written at build), with their progress in bytes, and asks
// for a click or a tap (browsers start sound only after one). As soon as both are
// in, the show starts loading behind its loading picture, giving the browser the
// thread every few milliseconds (page_services.js); it plays once it is loaded and
// the click came. Keys: Escape ends the show, F toggles fullscreen, both also as
// buttons; keys pressed before the show plays are dropped. After the end, "Play
// again" plays it again at once, in the same page.
//
// The canvas's buffer is always as large as the canvas is shown, in device
// pixels; the show draws at the render scale whose frame is at least as tall as
// the picture there (1, 2 or 4), and the frame is scaled into it.
//
// Query parameters, checked before anything loads: ?scale=1|2|4 fixes the render
// scale; for tests and measurement, ?at=MS,MS,... draws exactly those show times,
// one a frame, and hands each frame to window.halvekinFrames; ?bench=N draws the
// whole show at N frames a second of show time as fast as it can and puts each
// frame's time into window.halvekinFrameTimes (see page_services.js); ?autostart
// starts without the click (a test browser allows sound without one).
'use strict';

(function() {
  const cover = document.getElementById('cover');
  const message = document.getElementById('message');
  const progress = document.getElementById('progress');
  const bar = progress.firstElementChild;
  const amount = document.getElementById('amount');
  const startButton = document.getElementById('start');
  const endButton = document.getElementById('end');
  const note = document.getElementById('note');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const data = window.halvekinData;
  const touch = window.matchMedia('(pointer: coarse)').matches;

  // What tests and the curious can watch: where the page is (loading: downloading;
  // preparing: the show loads; ready: loaded, waiting for the click; playing,
  // ended, failed), frames presented, the show ms of the last one, and times in
  // page ms since navigation: the click, everything downloaded, the show's first
  // frame.
  window.halvekinState = {phase: 'loading', frames: 0, showMs: 0, clickedAt: null, downloadedAt: null,
                          readyAt: null, firstFrameAt: null, renderScale: null, clockSamples: [], silent: null,
                          error: null, dataPieces: 0, loadingTurns: 0};
  window.halvekinFrames = [];
  window.halvekinFrameTimes = [];

  function fail(text) {
    window.halvekinState.phase = 'failed';
    window.halvekinState.error = text;
    cover.hidden = false;
    progress.hidden = true;
    amount.hidden = true;
    startButton.hidden = true;
    endButton.hidden = true;
    cover.style.backgroundImage = 'none';
    message.textContent = text;
  }
  window.addEventListener('error', (e) => fail('The show stopped: ' + e.message));
  window.addEventListener('unhandledrejection', (e) => fail('The show stopped: ' + (e.reason && e.reason.message ||
                                                                                     e.reason)));

  // The query's parameters, each checked: {frameTimes, captureFrames, scale,
  // autostart, turnMs}, or a message naming the one that is wrong.
  const lastShowMs = 400001;
  function readParameters(params) {
    const wholeNumber = (text, low, high) => /^\d{1,9}$/.test(text) && +text >= low && +text <= high;
    const read = {frameTimes: null, captureFrames: false, scale: null, autostart: params.has('autostart'),
                  turnMs: null};
    if (params.has('at') && params.has('bench')) throw new Error('?at and ?bench cannot be used together.');
    if (params.has('at')) {
      const times = params.get('at').split(',');
      if (!times.every((t) => wholeNumber(t, 0, lastShowMs)))
        throw new Error(`?at=${params.get('at')}: give show times in milliseconds, 0 ... ${lastShowMs}, ` +
                        'separated by commas.');
      read.frameTimes = times.map(Number);
      read.captureFrames = true;
    }
    if (params.has('bench')) {
      const fps = params.get('bench');
      if (!wholeNumber(fps, 1, 240))
        throw new Error(`?bench=${fps}: give the frames per second of show time to draw, 1 ... 240.`);
      read.frameTimes = benchTimes(Number(fps));
    }
    if (params.has('scale')) {
      const scale = params.get('scale');
      if (!['1', '2', '4'].includes(scale)) throw new Error(`?scale=${scale}: give the render scale, 1, 2 or 4.`);
      read.scale = Number(scale);
    }
    // The longest the loading keeps the thread between two turns of the browser
    // (a test's: 0 gives it a turn at every chance there is).
    if (params.has('turn')) {
      const turn = params.get('turn');
      if (!wholeNumber(turn, 0, 1000))
        throw new Error(`?turn=${turn}: give the longest the loading may keep the thread, 0 ... 1000 ms.`);
      read.turnMs = Number(turn);
    }
    return read;
  }

  // The show times halvekin-capture --bench --fps N draws: k * 1000 / N up to the
  // show's last millisecond and one past it, 400 001.
  function benchTimes(fps) {
    const times = [];
    for (let k = 0; Math.floor(k * 1000 / fps) < lastShowMs; ++k) times.push(Math.floor(k * 1000 / fps));
    return times;
  }

  // Opened from a file, the browser refuses the page its own files (each fetch
  // fails with no reason given): the folder has to be served.
  if (location.protocol === 'file:') {
    fail('This page cannot load the show from a file: serve its folder over HTTP and open it from there, ' +
         'for instance with "python3 -m http.server" in the folder (or "npx --yes sirv-cli . --port 8000"), ' +
         'then http://127.0.0.1:8000/ (see README.md, "In a browser").');
    return;
  }

  let parameters;
  try {
    parameters = readParameters(new URLSearchParams(location.search));
  } catch (e) {
    fail(e.message);
    return;
  }

  // The render scale auto chooses: the smallest of 1, 2 and 4 whose frame (600N
  // pixels high) is at least as tall as the picture in the canvas's buffer.
  function renderScale() {
    if (parameters.scale) return parameters.scale;
    const pictureHeight = Math.min(canvas.height, Math.floor(canvas.width * 3 / 4));
    const n = Math.ceil(pictureHeight / 600);
    return n <= 1 ? 1 : n <= 2 ? 2 : 4;
  }

  // The canvas's buffer follows the size it is shown at, in device pixels: after
  // every change of its size or of the screen's pixel ratio, measured at the next
  // animation frame (a change made while the observer delivers would be one more
  // to deliver).
  let measuring = false;
  function followCanvasSize() {
    if (measuring) return;
    measuring = true;
    requestAnimationFrame(() => {
      measuring = false;
      const box = canvas.getBoundingClientRect();
      const width = Math.round(box.width * devicePixelRatio), height = Math.round(box.height * devicePixelRatio);
      if (width > 0 && height > 0 && (canvas.width !== width || canvas.height !== height)) {
        canvas.width = width;
        canvas.height = height;
      }
    });
  }
  new ResizeObserver(followCanvasSize).observe(canvas);
  (function followPixelRatio() {
    followCanvasSize();
    matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', followPixelRatio, {once: true});
  })();

  // The show's start (the click), and the show waiting for it at its music.
  let started = parameters.autostart || parameters.frameTimes !== null;
  let waitingForStart = null;

  // What the web backend reads (page_services.js).
  const page = {
    resources: {},
    audio: null,
    musicProblem: parameters.frameTimes ? 'not played while drawing chosen times' : null,
    keys: [],
    frameTimes: parameters.frameTimes,
    turnMs: parameters.turnMs,
    onLoadingTurn: () => { window.halvekinState.loadingTurns += 1; },
    captureFrames: parameters.captureFrames,
    renderScale: () => {
      window.halvekinState.renderScale = renderScale();
      return window.halvekinState.renderScale;
    },
    onScaleRefused: (n) => console.warn(`halvekin: cannot draw at render scale ${n}; drawing at 1`),
    whenStarted: (go) => {
      if (started) {
        play(go);
        return;
      }
      waitingForStart = go;
      window.halvekinState.phase = 'ready';
      window.halvekinState.readyAt = performance.now();
      showPrompt();
    },
    onFrame: (ms, pixels, width, height) => { window.halvekinFrames.push({ms, pixels, width, height}); },
    onFrameTime: (ms, frameMs) => { window.halvekinFrameTimes.push({ms, frameMs}); },
    onPresent: (showMs) => {
      if (window.halvekinState.firstFrameAt === null) window.halvekinState.firstFrameAt = performance.now();
      window.halvekinState.frames += 1;
      window.halvekinState.showMs = showMs;
    },
    // The show clock against the music's own time at the same moment.
    onClock: (showMs) => {
      if (page.audio) window.halvekinState.clockSamples.push({showMs, audioMs: page.audio.currentTime * 1000});
    },
    onMusicFailed: (audio, reason) => musicFailed(audio, reason),
    onEnded: () => ended(),
  };

  // Once on the page; in the console once too: the show itself writes the line
  // when it finds no music at its start, this page when the music fails later.
  function sayNoMusic(reason, toConsole) {
    const line = 'halvekin: playing without music: ' + reason;
    if (window.halvekinState.silent) return;
    window.halvekinState.silent = line;
    if (toConsole) console.warn(line);
    note.textContent = 'Playing without music: ' + reason + '.';
  }

  // The music stopped being usable: the show's clock goes on from where it was.
  function musicFailed(audio, reason) {
    if (page.audio !== audio) return;
    page.audio = null;
    page.musicProblem = reason;
    audio.removeAttribute('src');
    audio.load();
    if (window.halvekinState.phase === 'playing') sayNoMusic(reason, true);
  }

  // The music, loading once everything else is in; why it fails in words that
  // follow "music.mp3: " (the element tells a missing file from a damaged one only
  // as a format error).
  function prepareMusic() {
    const audio = new Audio();
    audio.preload = 'auto';
    audio.onerror = () => {
      const error = audio.error && audio.error.message ? audio.error.message : 'not MP3';
      fetch('music.mp3', {method: 'HEAD'})
        .then((r) => musicFailed(audio, r.ok ? 'cannot be played (' + error + ')'
                                              : 'not on the server (HTTP ' + r.status + ')'))
        .catch(() => musicFailed(audio, 'cannot be downloaded'));
    };
    audio.src = 'music.mp3';
    page.audio = audio;
  }

  // Bytes arrived of the program and the data, against what is expected of them.
  const downloads = {program: 0, programTotal: 0, data: 0, dataTotal: data.gzipSize};
  function showProgress() {
    const done = downloads.program + downloads.data, total = downloads.programTotal + downloads.dataTotal;
    const mb = (n) => (n / 1e6).toFixed(1);
    bar.style.width = (100 * Math.min(1, done / total)).toFixed(1) + '%';
    amount.textContent = `${mb(done)} of ${mb(total)} MB`;
  }

  // A stream that shows each chunk passing through it to look.
  function counted(stream, look) {
    return stream.pipeThrough(new TransformStream({
      transform(chunk, controller) {
        look(chunk);
        controller.enqueue(chunk);
      },
    }));
  }

  // What the page says of the data file, the reason appended.
  const dataFile = 'The show\'s data (halvekin.data)';

  async function download(file, what) {
    let response;
    try {
      response = await fetch(file);
    } catch (e) {
      throw new Error(`${what} could not be downloaded: ${e.message}`);
    }
    if (!response.ok)
      throw new Error(`${what} could not be downloaded: HTTP ${response.status} ${response.statusText}`);
    return response;
  }

  // The program, compiled while it streams in; emscripten instantiates it.
  async function compileProgram() {
    const response = await download('halvekin.wasm', 'The show\'s program (halvekin.wasm)');
    if (!response.headers.get('Content-Encoding'))
      downloads.programTotal = Number(response.headers.get('Content-Length')) || 0;
    const body = counted(response.body, (chunk) => { downloads.program += chunk.length; showProgress(); });
    try {
      return await WebAssembly.compileStreaming(new Response(body, {headers: {'Content-Type': 'application/wasm'}}));
    } catch (e) {
      throw new Error(`The show's program (halvekin.wasm) is damaged: ${e.message}`);
    }
  }

  // halvekin.data's bytes as they arrive, counted, inflated (a host that sends it
  // with Content-Encoding had the browser inflate it already: gzip's first bytes
  // tell): {bytes, gzipped, trailer()}, the trailer the last 8 bytes that came,
  // gzip's CRC-32 and length.
  async function dataStream(response) {
    let trailer = new Uint8Array(0);
    const reader = counted(response.body, (chunk) => {
      downloads.data += chunk.length;
      trailer = Uint8Array.from([...trailer, ...chunk.subarray(-8)].slice(-8));
      showProgress();
    }).getReader();
    const first = await reader.read();
    const gzipped = !first.done && first.value[0] === 0x1f && first.value[1] === 0x8b;
    if (!gzipped) downloads.dataTotal = data.size;
    const bytes = new ReadableStream({
      start(controller) { if (!first.done) controller.enqueue(first.value); },
      async pull(controller) {
        const next = await reader.read();
        if (next.done) controller.close();
        else controller.enqueue(next.value);
      },
    });
    return {bytes: gzipped ? bytes.pipeThrough(new DecompressionStream('gzip')) : bytes, gzipped,
            trailer: () => trailer};
  }

  // The data, checked and cut into its parts. The loading picture, its first part,
  // goes behind the prompt once in.
  async function fetchData() {
    const response = await download('halvekin.data', dataFile);
    const {bytes, gzipped, trailer} = await dataStream(response);
    // The file did not give the data: cut short when fewer of its bytes came than
    // it has (as the network counted them, where the browser inflated it), else
    // damaged.
    function notWhole(why) {
      const timing = performance.getEntriesByName(response.url).pop();
      const arrived = gzipped ? downloads.data : timing ? timing.encodedBodySize : data.gzipSize;
      if (arrived < data.gzipSize)
        return new Error(`${dataFile} is incomplete: ${arrived} of ${data.gzipSize} bytes arrived.`);
      return new Error(`${dataFile} is damaged: ${why}.`);
    }
    const whole = new Uint8Array(data.size);
    let received = 0;
    const loadingPicture = data.parts[0];
    try {
      for await (const chunk of bytes) {
        if (received + chunk.length > whole.length)
          throw new Error(`${dataFile} is larger than this page expects: it belongs to another build.`);
        whole.set(chunk, received);
        window.halvekinState.dataPieces += 1;
        if (received < loadingPicture.size && received + chunk.length >= loadingPicture.size)
          showLoadingPicture(whole.subarray(0, loadingPicture.size));
        received += chunk.length;
      }
    } catch (e) {
      if (/another build/.test(e.message)) throw e;
      throw notWhole(`it does not inflate (${e.message})`);
    }
    if (received !== whole.length) throw notWhole(`it inflates to ${received} of ${whole.length} bytes`);
    // Inflating checked the data against the file's trailer; the trailer must be
    // this build's. Where the browser inflated it, the SHA-256 (on https and on
    // this machine: it holds the page some 100 ms) is the check instead.
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    const thisBuild = gzipped ? hex(trailer()) === data.gzipTrailer
      : !crypto.subtle || hex(new Uint8Array(await crypto.subtle.digest('SHA-256', whole))) === data.sha256;
    if (!thisBuild) throw new Error(`${dataFile} is damaged: its checksum is not the one of this build.`);
    let at = 0;
    for (const p of data.parts) {
      page.resources[p.id] = whole.subarray(at, at + p.size);
      at += p.size;
    }
  }

  // The loading picture behind the prompt, while the show loads; after the end or
  // a failure the screen is black, as the picture says the show is loading.
  let loadingBackground = 'none';
  function showLoadingPicture(bmp) {
    loadingBackground = `url(${URL.createObjectURL(new Blob([bmp], {type: 'image/bmp'}))})`;
    if (window.halvekinState.phase !== 'failed') cover.style.backgroundImage = loadingBackground;
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`The show's program (${src}) could not be downloaded.`));
      document.body.appendChild(script);
    });
  }

  // The prompt: the click, or the progress when the click came first.
  function showPrompt() {
    const phase = window.halvekinState.phase;
    if (phase === 'failed' || phase === 'playing' || phase === 'ended') return;
    cover.hidden = false;
    startButton.hidden = started;
    progress.hidden = phase === 'ready';
    amount.hidden = phase !== 'loading';
    const keys = touch ? '' : ' Escape ends it, F for fullscreen.';
    message.textContent = started ? (phase === 'loading' ? 'Loading the show…' : 'Getting the show ready…')
                                  : `halvekin: 400 seconds of real-time graphics and music.${keys}`;
    if (phase !== 'loading' && started) bar.style.width = '100%';
  }

  // The click: the show plays as soon as it is loaded.
  function start() {
    if (started) return;
    started = true;
    window.halvekinState.clickedAt = performance.now();
    if (waitingForStart) {
      const go = waitingForStart;
      waitingForStart = null;
      play(go);
    } else {
      showPrompt();
    }
  }

  function play(openMusic) {
    window.halvekinState.phase = 'playing';
    page.keys.length = 0;
    cover.hidden = true;
    endButton.hidden = false;
    canvas.focus();
    openMusic();
  }

  function ended() {
    if (window.halvekinState.phase === 'failed') return;
    window.halvekinState.phase = 'ended';
    document.title = 'halvekin';
    if (document.fullscreenElement) document.exitFullscreen();
    cover.hidden = false;
    progress.hidden = true;
    amount.hidden = true;
    endButton.hidden = true;
    cover.style.backgroundImage = 'none';
    message.textContent = 'The show has ended.';
    startButton.textContent = 'Play again';
    startButton.hidden = false;
  }

  function playAgain() {
    if (window.halvekinState.phase !== 'ended') return;
    Object.assign(window.halvekinState, {phase: 'preparing', frames: 0, showMs: 0, firstFrameAt: null,
                                         clickedAt: performance.now()});
    startButton.hidden = true;
    cover.style.backgroundImage = loadingBackground;
    message.textContent = 'Getting the show ready…';
    runShow();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  }

  function endShow() {
    if (window.halvekinState.phase === 'playing') page.keys.push(27);
  }

  startButton.textContent = touch ? 'Tap to start' : 'Click to start';
  startButton.onclick = () => (window.halvekinState.phase === 'ended' ? playAgain() : start());
  document.getElementById('fullscreen').onclick = toggleFullscreen;
  endButton.onclick = endShow;
  if (touch) {
    document.getElementById('fullscreen').textContent = 'Fullscreen';
    endButton.textContent = 'End';
  }
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') endShow();
    else if ((e.key === 'f' || e.key === 'F') && !e.ctrlKey && !e.altKey && !e.metaKey) toggleFullscreen();
    else return;
    e.preventDefault();
  });

  // Lines the show writes to its standard error ("halvekin: ...") are its own
  // messages: the console gets them, and a failure shows on the page. The
  // emulation's own notes on what it does not emulate, printed as it starts, are
  // known and harmless: they go to the console as debug lines.
  const emulationNotes = [/^WARNING: using emscripten GL emulation/, /^WARNING: using emscripten GL immediate mode/];
  window.Module = {
    canvas,
    halvekinPage: page,
    instantiateWasm: (imports, receive) => {
      program.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((e) => fail(e.message));
      return {};
    },
    print: (text) => console.log(text),
    printErr: (text) => {
      if (emulationNotes.some((note) => note.test(text))) {
        console.debug(text);
      } else if (/^halvekin: playing without music: /.test(text)) {
        sayNoMusic(text.replace(/^halvekin: playing without music: /, ''), true);
      } else {
        console.error(text);
        if (/^halvekin: /.test(text)) fail(text);
      }
    },
    onAbort: (what) => fail('The show stopped: ' + what),
  };

  const program = compileProgram();
  async function load() {
    const runtimeReady = new Promise((resolve) => { Module.onRuntimeInitialized = resolve; });
    await Promise.all([fetchData(), program, loadScript('halvekin.js')]);
    await runtimeReady;
    window.halvekinState.downloadedAt = performance.now();
    if (!parameters.frameTimes) prepareMusic();
    window.halvekinState.phase = 'preparing';
    showPrompt();
    // The show's start in a task of its own, not after the last of the downloads'.
    await new Promise((resolve) => setTimeout(resolve));
    runShow();
  }

  // The show's main, started once the page has everything, and again to play again.
  function runShow() {
    try {
      Module.callMain([]);
    } catch (e) {
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) fail('The show stopped: ' + e);
    }
  }

  // The WebGL context the show's EGL takes (a canvas has one), with the extensions
  // emscripten turns on when it takes it (all but the debugging ones): making it
  // and them holds the page for a few hundred milliseconds at once, which is spent
  // here, right after the prompt is painted and while the rest downloads, rather
  // than after the click. Opaque, as the show's pixel format asks; no depth, as the
  // show draws into its frame surface, which has its own.
  function makeContext() {
    const gl = canvas.getContext('webgl', {alpha: false, depth: false, stencil: false, antialias: false});
    if (!gl) {
      fail('This browser gives the page no WebGL: the show cannot be drawn.');
      return;
    }
    for (const name of gl.getSupportedExtensions() || [])
      if (!/lose_context|debug/.test(name)) gl.getExtension(name);
  }

  showPrompt();
  requestAnimationFrame(() => setTimeout(makeContext));
  load().catch((e) => fail(e.message));
})();
