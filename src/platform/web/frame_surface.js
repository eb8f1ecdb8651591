// The frame the show draws, kept apart from the canvas: a framebuffer object of
// 800N × 600N pixels at the render scale N (an RGB texture, as opaque as the canvas,
// and a 16-bit depth buffer, as the show's pixel format asks), which every swap
// scales into the canvas with its aspect kept, black around it. The canvas's
// own buffer is the page's: its size follows the size the canvas is shown at in
// device pixels (page.js), so the browser never scales the picture again.
// Linked with --js-library; platform_web.cpp and page_services.js use it.
//
// Between swaps the framebuffer object is bound and the viewport is the show's;
// the scaling draws with its own program and vertex array and leaves every other
// piece of WebGL state as it found it, so the emulation never notices it. It asks
// WebGL only for what the browser keeps on its side (switches and bindings):
// the viewport is kept here as the show sets it, since asking for it would wait
// for the GPU process to finish the frame, and the scaling clears nothing (nor
// masks a colour: the show never does).

mergeInto(LibraryManager.library, {
  $halvekinFrameSurface__deps: ['glViewport'],
  $halvekinFrameSurface__postset: 'halvekinFrameSurface.keepViewport();',
  $halvekinFrameSurface: {
    scale: 0,
    checked: false, // the framebuffer object found complete at this scale
    refused: 8,     // the smallest scale the browser could not give
    viewport: [0, 0, 0, 0], // the show's, as it last set it
    placeLocation: null,
    framebuffer: null,
    colour: null,
    depth: null,
    program: null,
    vertexArray: null,
    vertexArrays: null, // OES_vertex_array_object
    quad: null,

    keepViewport: function() {
      var viewport = _glViewport;
      _glViewport = _emscripten_glViewport = function(x, y, w, h) {
        halvekinFrameSurface.viewport = [x, y, w, h];
        viewport(x, y, w, h);
      };
    },

    width: function() { return 800 * halvekinFrameSurface.scale; },
    height: function() { return 600 * halvekinFrameSurface.scale; },

    // Makes the surface at scale n, or gives it that scale; it is bound after.
    // Every pixel of a new size starts black. Whether WebGL can draw into it is
    // asked later (verify): the answer waits for the GPU process.
    use: function(n) {
      var s = halvekinFrameSurface;
      var gl = GLctx;
      if (!s.framebuffer) {
        s.framebuffer = gl.createFramebuffer();
        s.colour = gl.createTexture();
        s.depth = gl.createRenderbuffer();
        s.makeScaling();
      }
      if (n != s.scale) {
        s.scale = n;
        s.checked = false;
        var unit = gl.getParameter(gl.ACTIVE_TEXTURE);
        gl.activeTexture(gl.TEXTURE0 + s.spareUnit());
        gl.bindTexture(gl.TEXTURE_2D, s.colour);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, s.width(), s.height(), 0, gl.RGB, gl.UNSIGNED_BYTE, null);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        gl.bindTexture(gl.TEXTURE_2D, null);
        gl.activeTexture(unit);
        var renderbuffer = gl.getParameter(gl.RENDERBUFFER_BINDING);
        gl.bindRenderbuffer(gl.RENDERBUFFER, s.depth);
        gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, s.width(), s.height());
        gl.bindRenderbuffer(gl.RENDERBUFFER, renderbuffer);
        gl.bindFramebuffer(gl.FRAMEBUFFER, s.framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, s.colour, 0);
        gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, s.depth);
      }
      gl.bindFramebuffer(gl.FRAMEBUFFER, s.framebuffer);
      _glViewport(0, 0, s.width(), s.height());
    },

    // The surface at the scale the page wants, below any the browser refused: a
    // refused scale is said with onRefused and scale 1 taken instead.
    follow: function(wanted, verifyNow, onRefused) {
      var s = halvekinFrameSurface;
      if (wanted != s.scale) s.use(wanted < s.refused ? wanted : 1);
      if (s.checked || !verifyNow) return;
      s.checked = true;
      if (GLctx.checkFramebufferStatus(GLctx.FRAMEBUFFER) == GLctx.FRAMEBUFFER_COMPLETE) return;
      s.refused = s.scale;
      onRefused(s.scale);
      s.use(1);
      s.checked = true;
    },

    // The last texture unit: the show uses the first two, and the surface's texture
    // is bound there only while it is scaled into the canvas.
    spareUnit: function() {
      return GLctx.getParameter(GLctx.MAX_COMBINED_TEXTURE_IMAGE_UNITS) - 1;
    },

    makeScaling: function() {
      var s = halvekinFrameSurface;
      var gl = GLctx;
      function shader(type, source) {
        var made = gl.createShader(type);
        gl.shaderSource(made, source);
        gl.compileShader(made);
        return made;
      }
      s.program = gl.createProgram();
      // The whole canvas: the frame where place (x, y, w, h in the canvas's
      // pixels) puts it, black around it.
      gl.attachShader(s.program, shader(gl.VERTEX_SHADER,
        'attribute vec2 corner; void main() { gl_Position = vec4(corner, 0.0, 1.0); }'));
      gl.attachShader(s.program, shader(gl.FRAGMENT_SHADER,
        'precision highp float; uniform sampler2D frame; uniform vec4 place;' +
        'void main() { vec2 at = (gl_FragCoord.xy - place.xy) / place.zw;' +
        '  bool inside = all(greaterThanEqual(at, vec2(0.0))) && all(lessThanEqual(at, vec2(1.0)));' +
        '  gl_FragColor = inside ? vec4(texture2D(frame, at).rgb, 1.0) : vec4(0.0, 0.0, 0.0, 1.0); }'));
      gl.bindAttribLocation(s.program, 0, 'corner');
      gl.linkProgram(s.program); // its uniforms are set at its first use, when it is linked
      s.vertexArrays = gl.getExtension('OES_vertex_array_object');
      var found = gl.getParameter(s.vertexArrays.VERTEX_ARRAY_BINDING_OES);
      var buffer = gl.getParameter(gl.ARRAY_BUFFER_BINDING);
      s.vertexArray = s.vertexArrays.createVertexArrayOES();
      s.vertexArrays.bindVertexArrayOES(s.vertexArray);
      s.quad = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, s.quad);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      s.vertexArrays.bindVertexArrayOES(found);
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    },

    // The largest rectangle of the frame's aspect inside w × h, centred: x, y, w, h.
    fit: function(w, h) {
      var fw = Math.min(w, Math.floor(h * 4 / 3)), fh = Math.min(h, Math.floor(w * 3 / 4));
      return [(w - fw) >> 1, (h - fh) >> 1, fw, fh];
    },

    // The frame into the canvas's buffer, scaled with its aspect kept.
    present: function() {
      var s = halvekinFrameSurface;
      var gl = GLctx;
      var caps = [gl.BLEND, gl.CULL_FACE, gl.DEPTH_TEST, gl.SCISSOR_TEST, gl.STENCIL_TEST, gl.DITHER];
      var found = {
        caps: caps.map(function(cap) { return gl.isEnabled(cap); }),
        program: gl.getParameter(gl.CURRENT_PROGRAM),
        unit: gl.getParameter(gl.ACTIVE_TEXTURE),
        vertexArray: gl.getParameter(s.vertexArrays.VERTEX_ARRAY_BINDING_OES),
      };
      caps.forEach(function(cap) { gl.disable(cap); });
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      var w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
      gl.viewport(0, 0, w, h);
      var place = s.fit(w, h);
      gl.useProgram(s.program);
      if (!s.placeLocation) {
        gl.uniform1i(gl.getUniformLocation(s.program, 'frame'), s.spareUnit());
        s.placeLocation = gl.getUniformLocation(s.program, 'place');
      }
      gl.uniform4f(s.placeLocation, place[0], place[1], place[2], place[3]);
      gl.activeTexture(gl.TEXTURE0 + s.spareUnit());
      var texture = gl.getParameter(gl.TEXTURE_BINDING_2D);
      gl.bindTexture(gl.TEXTURE_2D, s.colour);
      s.vertexArrays.bindVertexArrayOES(s.vertexArray);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      s.vertexArrays.bindVertexArrayOES(found.vertexArray);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.activeTexture(found.unit);
      gl.useProgram(found.program);
      caps.forEach(function(cap, i) { if (found.caps[i]) gl.enable(cap); });
      gl.bindFramebuffer(gl.FRAMEBUFFER, s.framebuffer);
      gl.viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    },

    // The frame as drawn, RGBA bottom row first, width() × height() pixels.
    read: function() {
      var pixels = new Uint8Array(halvekinFrameSurface.width() * halvekinFrameSurface.height() * 4);
      GLctx.readPixels(0, 0, halvekinFrameSurface.width(), halvekinFrameSurface.height(), GLctx.RGBA,
                       GLctx.UNSIGNED_BYTE, pixels);
      return pixels;
    },
  },
});
