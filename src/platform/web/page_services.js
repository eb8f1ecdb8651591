// What the web backend (platform_web.cpp) asks of the page, linked with
// --js-library. The page (page.js) puts its side in Module.halvekinPage before the
// show starts: the fetched resources, the music's <audio> element or why there is
// none, the keys typed, the render scale it wants, and what to do when the music
// fails or the show ends.
//
// Turns. The page starts the show as soon as its data and program are in, before
// the click; until the show opens its music (the click came by then) the show
// hands the browser the thread at least every turnMs of its own work (or the
// page's turnMs, from its ?turn= parameter, a test's): after a
// batch of primitives (glEnd), a frame (the rehearsal's, glFinish) or a texture
// upload (glTexImage2D), and goes on once the browser's GPU process has drawn
// what was asked up to the turn before (it draws one turn's work while the show
// gives the next). The rehearsal's frames make the GPU process build a pipeline
// for every new state, and a frame's worth of them would hold the page for
// hundreds of milliseconds when waited for at once. The wait is a timer query
// (EXT_disjoint_timer_query) whose result the page polls between its tasks, so
// the page waits with its thread free; without the extension, or in a hidden tab
// (whose timers the browser holds back to a second), reading a pixel waits inside
// the task, and the turn is a message to the page itself. No task of the page then takes much longer than turnMs
// (and a pipeline or two the emulation waits for itself); the page paints its
// progress and answers its keys, and the loading picture is on the canvas.
//
// The clock. Until the music is opened the ticks are the page's clock. The show
// opens the music just before its clock starts (the page holds it there until the
// click), so the first tick read after that is the show's millisecond 0, and from
// there on a tick is that origin plus the music's own time (loops counted): the
// picture follows the sound, also after either of them stalled. While the music
// has not begun to play the show waits at 0. Without music, or once it fails, the
// page's clock goes on from where the show was.
//
// Every tick read after the origin goes to halvekinPage.onClock with its show ms.
//
// A test and measurement hook (halvekinPage.frameTimes, from the page's ?at= or
// ?bench= parameter): the show times of frames to draw, one a frame; after the
// last an Escape ends the show. With halvekinPage.captureFrames each frame is read
// back before it is presented and handed to halvekinPage.onFrame with its size;
// otherwise the time from its clock read until the browser finished drawing it
// goes to halvekinPage.onFrameTime.

mergeInto(LibraryManager.library, {
  $halvekinClock: {
    musicOpened: false,
    origin: null,      // page ms of show ms 0
    reads: 0,          // ticks read since the origin
    silentSince: null, // {pageMs, showMs}: the page clock took over here
    lastShowMs: 0,
    audioLoops: 0,
    lastAudioMs: 0,
    lastAudioAt: 0,     // page ms of that reading
    framePending: null, // the hook's show ms whose frame is being drawn
    frameStartedAt: 0,  // page ms of its clock read
    why: 0,             // why there is no music, as a C string made once

    // Back to the state before a show: the page may play it again.
    reset: function() {
      Object.assign(halvekinClock, {musicOpened: false, origin: null, reads: 0, silentSince: null, lastShowMs: 0,
                                    audioLoops: 0, lastAudioMs: 0, lastAudioAt: 0, framePending: null});
    },

    // The music's time with its loops counted. A loop went round when the time
    // fell back from where the track could have reached its end since the reading
    // before (1 s of slack for the element's clock); any other fall back is a seek
    // or a stall of the element (one a server without byte ranges cannot serve
    // snaps to the start), and the picture follows it as it is.
    audioMs: function(audio, now) {
      var c = halvekinClock;
      var ms = audio.currentTime * 1000;
      var lengthMs = audio.duration * 1000;
      if (ms + 1000 < c.lastAudioMs && now - c.lastAudioAt + 1000 >= lengthMs - c.lastAudioMs) c.audioLoops += 1;
      c.lastAudioMs = ms;
      c.lastAudioAt = now;
      return c.audioLoops * lengthMs + ms;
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
      if (page.audio && c.silentSince === null) return c.audioMs(page.audio, now);
      if (c.silentSince === null) c.silentSince = {pageMs: now, showMs: c.lastShowMs};
      return c.silentSince.showMs + (now - c.silentSince.pageMs);
    },
  },

  // After a batch of primitives, while the show loads, the browser may take its
  // turn too (the wrapper below, around the one of the GL gaps, which may draw a
  // batch more than once and must not be left in between).
  $halvekinTurns__deps: ['$halvekinWaitForDrawing', '$halvekinGlGaps', 'glEnd'],
  $halvekinTurns__postset: 'halvekinTurns.wrapEnd();',
  $halvekinTurns: {
    turnMs: 20,
    pollMs: 2,     // between two looks at the timer query
    loading: true, // until the show opens its music
    since: 0,      // page ms the show last took the thread back
    queries: undefined, // EXT_disjoint_timer_query, or null
    channel: null,      // the page's messages to itself
    pending: null,      // the query of the turn before

    // An import that gave the browser its turn is called again when the show
    // resumes: that call only completes the resumption. True for it.
    resuming: function() {
      if (Asyncify.state !== Asyncify.State.Rewinding) return false;
      Asyncify.handleSleep(function() {});
      return true;
    },

    // glEnd is the emulation's; the wrapper is what the show calls.
    wrapEnd: function() {
      var emulated = _glEnd;
      _glEnd = _emscripten_glEnd = function() {
        if (halvekinTurns.resuming()) return;
        emulated();
        halvekinTurns.give();
      };
    },

    // The browser's turn, once the show worked turnMs since it had the thread;
    // the show goes on when the GPU process has drawn what it asked.
    give: function() {
      var t = halvekinTurns, page = Module.halvekinPage;
      var turnMs = page.turnMs !== null && page.turnMs !== undefined ? page.turnMs : t.turnMs;
      if (!t.loading || performance.now() - t.since < turnMs) return;
      if (page.onLoadingTurn) page.onLoadingTurn();
      if (t.queries === undefined) t.queries = GLctx.getExtension('EXT_disjoint_timer_query');
      Asyncify.handleSleep(t.queries && !document.hidden ? t.afterQuery : t.afterReading);
    },
    // The show's thread again, from now on.
    resume: function(wakeUp) {
      halvekinTurns.since = performance.now();
      wakeUp();
    },
    // A timer query asked now; the one of the turn before polled (its result is
    // never there in the task that asked for it).
    afterQuery: function(wakeUp) {
      var t = halvekinTurns, queries = t.queries, before = t.pending;
      t.pending = queries.createQueryEXT();
      queries.beginQueryEXT(queries.TIME_ELAPSED_EXT, t.pending);
      queries.endQueryEXT(queries.TIME_ELAPSED_EXT);
      setTimeout(function drawn() {
        if (before && !queries.getQueryObjectEXT(before, queries.QUERY_RESULT_AVAILABLE_EXT)) {
          setTimeout(drawn, t.pollMs);
          return;
        }
        if (before) queries.deleteQueryEXT(before);
        t.resume(wakeUp);
      });
    },
    // Loading is over: no more turns until the show loads again.
    stop: function() {
      var t = halvekinTurns;
      t.loading = false;
      if (t.pending) t.queries.deleteQueryEXT(t.pending);
      t.pending = null;
    },
    // The drawing waited for now; the turn a message to the page itself.
    afterReading: function(wakeUp) {
      var t = halvekinTurns;
      halvekinWaitForDrawing();
      if (!t.channel) t.channel = new MessageChannel();
      t.channel.port1.onmessage = function() { t.resume(wakeUp); };
      t.channel.port2.postMessage(0);
    },
  },

  // The show finishes every frame; while it loads, the browser's turn comes here.
  glFinish__deps: ['$halvekinTurns'],
  glFinish: function() {
    if (halvekinTurns.resuming()) return;
    GLctx.finish();
    halvekinTurns.give();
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

  // Keys reach the show only while it plays (page.js).
  halvekin_page_next_character: function() {
    var keys = Module['halvekinPage'].keys;
    return keys.length ? keys.shift() : 0;
  },

  halvekin_page_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  // The frame surface at the scale the page asks for; the scale it has. Whether
  // the browser can draw at it is asked with verify, or once the show loaded.
  halvekin_page_follow_render_scale__deps: ['$halvekinFrameSurface', '$halvekinTurns'],
  halvekin_page_follow_render_scale: function(verify) {
    var page = Module['halvekinPage'];
    halvekinFrameSurface.follow(page.renderScale(), verify || !halvekinTurns.loading, page.onScaleRefused);
    return halvekinFrameSurface.scale;
  },

  // Waits for the page's start (the click) and opens the music then.
  halvekin_page_music_open__deps: ['$halvekinClock', '$halvekinTurns', '$stringToNewUTF8'],
  halvekin_page_music_open: function(why) {
    var page = Module['halvekinPage'];
    return Asyncify.handleSleep(function(wakeUp) {
      page.whenStarted(function() {
        halvekinClock.musicOpened = true;
        halvekinTurns.stop();
        if (page.audio) {
          wakeUp(1);
          return;
        }
        if (!halvekinClock.why) halvekinClock.why = stringToNewUTF8(page.musicProblem || 'no music on this page');
        HEAP32[why >> 2] = halvekinClock.why;
        wakeUp(0);
      });
    });
  },
  halvekin_page_music_play_looped: function() {
    var page = Module['halvekinPage'];
    var audio = page.audio;
    if (!audio) return;
    audio.loop = true;
    audio.currentTime = 0;
    var playing = audio.play();
    if (playing) {
      playing.catch(function(e) {
        page.onMusicFailed(audio, 'the browser refused to play it (' + e.message + ')');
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
  halvekin_page_music_volume: function(percent) {
    var audio = Module['halvekinPage'].audio;
    if (audio) audio.volume = Math.min(Math.max(percent, 0), 100) / 100;
  },
  halvekin_page_music_seek_ms: function(ms) {
    var audio = Module['halvekinPage'].audio;
    if (audio) audio.currentTime = ms / 1000;
  },
  halvekin_page_music_length_ms: function() {
    var audio = Module['halvekinPage'].audio;
    return audio && isFinite(audio.duration) ? Math.floor(audio.duration * 1000) : 0;
  },

  // Scales the drawn frame into the canvas: it is composited once this code gives
  // the browser its turn, which the next animation frame ends. The hook's frames
  // are read first, from the frame surface.
  halvekin_page_present_frame__deps: ['$halvekinClock', '$halvekinWaitForDrawing', '$halvekinTurns',
                                      '$halvekinFrameSurface'],
  halvekin_page_present_frame: function() {
    var page = Module['halvekinPage'];
    var c = halvekinClock;
    if (halvekinTurns.resuming()) return;
    if (c.framePending !== null) {
      if (page.captureFrames) {
        page.onFrame(c.framePending, halvekinFrameSurface.read(), halvekinFrameSurface.width(),
                     halvekinFrameSurface.height());
      } else {
        halvekinWaitForDrawing();
        page.onFrameTime(c.framePending, performance.now() - c.frameStartedAt);
      }
      c.framePending = null;
      if (c.reads - 1 >= page.frameTimes.length) page.keys.push(27);
    }
    halvekinFrameSurface.present();
    if (c.origin !== null && page.onPresent) page.onPresent(c.lastShowMs);
    Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() {
        halvekinTurns.since = performance.now();
        wakeUp();
      });
    });
  },

  halvekin_page_show_ended__deps: ['$halvekinClock', '$halvekinTurns'],
  halvekin_page_show_ended: function() {
    halvekinClock.reset();
    halvekinTurns.loading = true;
    Module['halvekinPage'].onEnded();
  },

});
