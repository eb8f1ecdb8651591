// What the web backend (platform_web.cpp) asks of the page, linked with
// --js-library. The page (page.js) puts its side in Module.halvekinPage before the
// show starts: the fetched resources, the music's <audio> element or why there is
// none, the keys typed, and what to do when the music falls silent or the show ends.
//
// The clock. Until the music is opened the ticks are the page's clock. The show
// opens the music just before its clock starts, so the first tick read after that
// is the show's millisecond 0, and from there on a tick is that origin plus the
// music's own time (loops counted): the picture follows the sound, also after
// either of them stalled. While the music has not begun to play the show waits at
// 0. Without music, or once it fails, the page's clock goes on from where the show
// was.
//
// Every tick read after the origin goes to halvekinPage.onClock with its show ms.
//
// A test and measurement hook (halvekinPage.frameTimes, from the page's ?at= or
// ?bench= parameter): the show times of frames to draw, one a frame; after the
// last an Escape ends the show. With halvekinPage.captureFrames each frame is read
// back before it is presented and handed to halvekinPage.onFrame; otherwise the
// time from its clock read until the browser finished drawing it goes to
// halvekinPage.onFrameTime.

mergeInto(LibraryManager.library, {
  $halvekinClock: {
    musicOpened: false,
    origin: null,      // page ms of show ms 0
    reads: 0,          // ticks read since the origin
    silentSince: null, // {pageMs, showMs}: the page clock took over here
    lastShowMs: 0,
    audioLoops: 0,
    lastAudioMs: 0,
    framePending: null, // the hook's show ms whose frame is being drawn
    frameStartedAt: 0,  // page ms of its clock read
    why: 0,             // why there is no music, as a C string made once

    audioMs: function(audio) {
      var ms = audio.currentTime * 1000;
      // A loop went round: the time fell back, by more than any jitter of the
      // element's clock (the show never seeks).
      if (ms + 1000 < halvekinClock.lastAudioMs) halvekinClock.audioLoops += 1;
      halvekinClock.lastAudioMs = ms;
      return halvekinClock.audioLoops * audio.duration * 1000 + ms;
    },

    // The show ms of now, from the hook's list, the music or the page clock.
    showMs: function(page, now) {
      var c = halvekinClock;
      if (page.frameTimes) {
        var next = page.frameTimes[c.reads - 2];
        c.framePending = c.reads >= 2 && next !== undefined ? next : null;
        c.frameStartedAt = now;
        return c.reads < 2 ? 0 : next !== undefined ? next : c.lastShowMs;
      }
      if (page.audio && c.silentSince === null) return halvekinClock.audioMs(page.audio);
      if (c.silentSince === null) c.silentSince = {pageMs: now, showMs: c.lastShowMs};
      return c.silentSince.showMs + (now - c.silentSince.pageMs);
    },

    // The music failed after it was opened: the page clock goes on from here.
    fallSilent: function(page, reason) {
      if (halvekinClock.silentSince !== null || !page.audio) return;
      halvekinClock.silentSince = {pageMs: performance.now(), showMs: halvekinClock.lastShowMs};
      page.audio = null;
      page.onSilent(reason);
    },
  },

  halvekin_page_tick_ms__deps: ['$halvekinClock'],
  halvekin_page_tick_ms: function() {
    var page = Module['halvekinPage'];
    var c = halvekinClock;
    var now = performance.now();
    if (!c.musicOpened) return Math.floor(now) >>> 0;
    if (c.origin === null) c.origin = now;
    c.reads += 1;
    c.lastShowMs = Math.floor(c.showMs(page, now));
    if (page.onClock) page.onClock(c.lastShowMs);
    return (Math.floor(c.origin) + c.lastShowMs) >>> 0;
  },

  // WebGL's finish returns before the browser's GPU process has drawn what was
  // asked (the show's glFinish after every frame costs nothing); reading one pixel
  // waits for it.
  $halvekinWaitForDrawing: function() {
    GLctx.readPixels(0, 0, 1, 1, GLctx.RGBA, GLctx.UNSIGNED_BYTE, new Uint8Array(4));
  },

  // Once loading is done: the show drew every state behind the loading picture,
  // and the browser draws it now (compiling each shader), not in the first frames.
  halvekin_page_wait_for_drawing__deps: ['$halvekinWaitForDrawing'],
  halvekin_page_wait_for_drawing: function() {
    halvekinWaitForDrawing();
  },

  halvekin_page_resource_size: function(id) {
    var bytes = Module['halvekinPage'].resources[id];
    return bytes ? bytes.length : 0;
  },
  halvekin_page_resource_copy: function(id, out) {
    HEAPU8.set(Module['halvekinPage'].resources[id], out);
    delete Module['halvekinPage'].resources[id]; // the show keeps its copy
  },

  halvekin_page_next_character: function() {
    var keys = Module['halvekinPage'].keys;
    return keys.length ? keys.shift() : 0;
  },

  halvekin_page_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  halvekin_page_music_open__deps: ['$halvekinClock', '$stringToNewUTF8'],
  halvekin_page_music_open: function(why) {
    var page = Module['halvekinPage'];
    halvekinClock.musicOpened = true;
    if (page.audio) return 1;
    if (!halvekinClock.why) halvekinClock.why = stringToNewUTF8(page.musicProblem || 'no music on this page');
    HEAP32[why >> 2] = halvekinClock.why;
    return 0;
  },
  halvekin_page_music_play_looped__deps: ['$halvekinClock'],
  halvekin_page_music_play_looped: function() {
    var page = Module['halvekinPage'];
    var audio = page.audio;
    if (!audio) return;
    audio.loop = true;
    audio.currentTime = 0;
    audio.addEventListener('error', function() {
      var what = audio.error ? audio.error.message || audio.error.code : '?';
      halvekinClock.fallSilent(page, 'the music stopped (' + what + ')');
    });
    var playing = audio.play();
    if (playing) {
      playing.catch(function(e) {
        halvekinClock.fallSilent(page, 'the browser refused to play it (' + e.message + ')');
      });
    }
  },
  halvekin_page_music_stop: function() {
    var audio = Module['halvekinPage'].audio;
    if (audio) audio.pause();
  },
  halvekin_page_music_pause: function(paused) {
    var audio = Module['halvekinPage'].audio;
    if (audio) paused ? audio.pause() : audio.play();
  },
  halvekin_page_music_seek_ms: function(ms) {
    var audio = Module['halvekinPage'].audio;
    if (audio) audio.currentTime = ms / 1000;
  },
  halvekin_page_music_length_ms: function() {
    var audio = Module['halvekinPage'].audio;
    return audio && isFinite(audio.duration) ? Math.floor(audio.duration * 1000) : 0;
  },

  // Hands the frame to the browser: the canvas is composited once this code gives
  // the browser its turn, which the next animation frame ends. The hook's frames
  // are read first (the canvas's buffer is not kept after it is shown). Asyncify
  // calls this function again when the show resumes; that call only returns.
  halvekin_page_present_frame__deps: ['$halvekinClock', '$halvekinWaitForDrawing'],
  halvekin_page_present_frame: function() {
    var page = Module['halvekinPage'];
    var c = halvekinClock;
    if (Asyncify.state === Asyncify.State.Rewinding) {
      Asyncify.handleSleep(function() {});
      return;
    }
    if (c.framePending !== null) {
      if (page.captureFrames) {
        var pixels = new Uint8Array(800 * 600 * 4);
        GLctx.readPixels(0, 0, 800, 600, GLctx.RGBA, GLctx.UNSIGNED_BYTE, pixels);
        page.onFrame(c.framePending, pixels);
      } else {
        halvekinWaitForDrawing();
        page.onFrameTime(c.framePending, performance.now() - c.frameStartedAt);
      }
      c.framePending = null;
      if (c.reads - 1 >= page.frameTimes.length) page.keys.push(27);
    }
    if (c.origin !== null && page.onPresent) page.onPresent(c.lastShowMs);
    Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() { wakeUp(); });
    });
  },

  halvekin_page_show_ended: function() {
    Module['halvekinPage'].onEnded();
  },
});
