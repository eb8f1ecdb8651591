// What emscripten's OpenGL 1.x emulation (LEGACY_GL_EMULATION on WebGL 1) lacks of
// the OpenGL the show speaks, or does otherwise than Mesa, the show's reference
// renderer: one function per gap. Linked with --js-library.
//
// Functions the emulation does not have are added under their own names. Functions
// the emulation itself replaces while the page loads (glGetIntegerv, glHint,
// glTexEnvi, glActiveTexture, glEnable, glDisable) are wrapped once more after it
// did, in the postset of $halvekinGlGaps, which depends on the emulation so that it
// runs after it. What needs the context (its shaders, its first state) is done by
// halvekin_gl_context_ready, which the web backend calls once it made the context.

mergeInto(LibraryManager.library, {
  // State the gaps keep: the active texture unit and, per unit, whether 2D
  // texturing is on, the bound texture and the environment mode (the texture state
  // of GL_TEXTURE_BIT, kept here because the emulation cannot be asked for all of
  // it), and the attribute stacks.
  $halvekinGlGaps__deps: ['$GLEmulation', '$GLImmediate', '$halvekinFrameSurface', 'glGetIntegerv', 'glHint',
    'glTexEnvi', 'glActiveTexture', 'glIsEnabled', 'glEnable', 'glDisable', 'glDepthMask', 'glBlendFunc',
    'glFrontFace', 'glDepthFunc', 'glLineWidth', 'glBegin', 'glVertex2f', 'glEnd'],
  $halvekinGlGaps: {
    activeUnit: 0,
    units: [],
    attribStack: [],
    clientAttribStack: [],

    unit: function(u) {
      var units = halvekinGlGaps.units;
      while (units.length <= u) units.push({enabled: false, texture: 0, envMode: 0x2100 /* GL_MODULATE */});
      return units[u];
    },

    // GL_MATRIX_MODE: the emulation answers GL_TEXTURE + unit for a texture matrix
    // of a unit other than the first, and nothing is GL_TEXTURE + 1.
    // GL_ACTIVE_TEXTURE: WebGL answers for its own units, which the emulation does
    // not select (it keeps the fixed-function unit to itself).
    wrapGetIntegerv: function() {
      var emulated = _glGetIntegerv;
      _glGetIntegerv = _emscripten_glGetIntegerv = function(pname, params) {
        if (pname == 0x0BA0 /* GL_MATRIX_MODE */) {
          var m = GLImmediate.currentMatrix;
          HEAP32[params >> 2] = m < 2 ? 0x1700 + m : 0x1702 /* GL_TEXTURE */;
          return;
        }
        if (pname == 0x84E0 /* GL_ACTIVE_TEXTURE */) {
          HEAP32[params >> 2] = 0x84C0 /* GL_TEXTURE0 */ + halvekinGlGaps.activeUnit;
          return;
        }
        emulated(pname, params);
      };
    },

    // The smoothing hints (lines, polygons) do not exist in WebGL, which records
    // INVALID_ENUM for them; they are hints, and are dropped.
    wrapHint: function() {
      var emulated = _glHint;
      _glHint = _emscripten_glHint = function(target, mode) {
        if (target == 0x0C52 /* GL_LINE_SMOOTH_HINT */ || target == 0x0C53 /* GL_POLYGON_SMOOTH_HINT */) return;
        emulated(target, mode);
      };
    },

    // WebGL draws every line one pixel wide (the range of widths is 1 to 1). The
    // show's lines wider than that are its glitch lines at render scales above 1:
    // horizontal, given with glVertex2f, render_scale pixels wide, their middle on
    // a pixel edge. A batch of lines w pixels wide is drawn w times, the projection
    // shifted across the rows by -(w - 1) / 2 ... (w - 1) / 2 pixels, which puts
    // the copies on the w rows the wide line covers, as Mesa draws it.
    wrapWideLines: function() {
      var lineWidth = _glLineWidth, begin = _glBegin, vertex2f = _glVertex2f, end = _glEnd;
      var width = 1;
      var vertices = null; // of the batch of wide lines being given
      _glLineWidth = _emscripten_glLineWidth = function(w) {
        width = Math.round(w);
        lineWidth(w);
      };
      _glBegin = _emscripten_glBegin = function(mode) {
        vertices = mode == 0x0001 /* GL_LINES */ && width > 1 ? [] : null;
        begin(mode);
      };
      _glVertex2f = _emscripten_glVertex2f = function(x, y) {
        if (vertices) vertices.push(x, y);
        vertex2f(x, y);
      };
      _glEnd = _emscripten_glEnd = function() {
        if (!vertices) {
          end();
          return;
        }
        var lines = vertices;
        vertices = null;
        var projection = GLImmediate.matrix[1];
        var found = projection.slice();
        var rows = halvekinFrameSurface.viewport[3];
        for (var copy = 0; copy < width; ++copy) {
          var shift = 2 * (copy - (width - 1) / 2) / rows; // in clip units, times w
          for (var c = 0; c < 4; ++c) projection[1 + 4 * c] = found[1 + 4 * c] + shift * found[3 + 4 * c];
          halvekinGlGaps.projectionChanged();
          if (copy > 0) {
            begin(0x0001);
            for (var v = 0; v < lines.length; v += 2) vertex2f(lines[v], lines[v + 1]);
          }
          end();
        }
        projection.set(found);
        halvekinGlGaps.projectionChanged();
      };
    },
    projectionChanged: function() {
      GLImmediate.matrixVersion[1] = (GLImmediate.matrixVersion[1] + 1) | 0;
      GLImmediate.matricesModified = true;
    },

    // The texture state, kept as it is set: the active unit, the environment mode
    // and 2D texturing on or off of the active unit.
    wrapTextureState: function() {
      var activeTexture = _glActiveTexture;
      _glActiveTexture = _emscripten_glActiveTexture = function(texture) {
        halvekinGlGaps.activeUnit = texture - 0x84C0 /* GL_TEXTURE0 */;
        activeTexture(texture);
      };
      var texEnvi = _glTexEnvi;
      _glTexEnvi = _emscripten_glTexEnvi = function(target, pname, param) {
        if (pname == 0x2200 /* GL_TEXTURE_ENV_MODE */) halvekinGlGaps.unit(halvekinGlGaps.activeUnit).envMode = param;
        texEnvi(target, pname, param);
      };
      var enable = _glEnable;
      _glEnable = _emscripten_glEnable = function(cap) {
        if (cap == 0x0DE1 /* GL_TEXTURE_2D */) halvekinGlGaps.unit(halvekinGlGaps.activeUnit).enabled = true;
        enable(cap);
      };
      var disable = _glDisable;
      _glDisable = _emscripten_glDisable = function(cap) {
        if (cap == 0x0DE1 /* GL_TEXTURE_2D */) halvekinGlGaps.unit(halvekinGlGaps.activeUnit).enabled = false;
        disable(cap);
      };
    },

    // A vertex exactly in the eye's plane (clip w = 0: the rippled tunnel's tubes
    // end there) makes SwiftShader, the software WebGL of a machine without a GPU,
    // drop every triangle it belongs to, where OpenGL clips the triangle at the near
    // plane; the tunnel's nearest ring of quads was missing. Such a vertex is moved
    // 1e-5 in front of the eye, inside the part the near plane clips away, and the
    // clipped triangle stays the same (the tunnel's ring drawn with its near
    // vertices 1e-6 ... 1e-2 in front of the eye covers the same pixels).
    // The emulation's vertex shaders are made by GLctx.shaderSource on the
    // context, which is wrapped for it.
    keepVerticesInTheEyePlane: function() {
      var shaderSource = GLctx.shaderSource.bind(GLctx);
      var projection = 'gl_Position = u_projection * ecPosition;';
      GLctx.shaderSource = function(shader, source) {
        shaderSource(shader, source.replace(projection,
          projection + ' if (gl_Position.w == 0.0) gl_Position.w = 1e-5;'));
      };
    },

    // The emulation builds the texture matrix into the shaders it makes only once
    // glMatrixMode(GL_TEXTURE) was called, and keeps using a shader made before for
    // the same state: the loading picture's shader then ignored every texture
    // matrix of the scenes drawn with the same state (the sea's drifting caustics).
    useTextureMatricesFromTheStart: function() {
      GLImmediate.useTextureMatrix = true;
    },

    // The emulation uploads a matrix to its shaders only when the matrix's version
    // differs from the one the shader last took, and both start at 0: a unit whose
    // texture matrix was never set would sample through an all-zero matrix. One
    // step of every version makes each shader take the identity it starts with.
    takeIdentityTextureMatrices: function() {
      for (var i = 0; i < GLImmediate.matrixVersion.length; ++i)
        GLImmediate.matrixVersion[i] = (GLImmediate.matrixVersion[i] + 1) | 0;
    },

    // A quad v0 v1 v2 v3 is drawn as two triangles. The emulation splits it along
    // v0-v2 (0 1 2, 0 2 3), Mesa along v1-v3 (0 1 3, 1 2 3, the provoking vertex
    // last); on a quad that is not flat or not a parallelogram (the sea's height
    // field, the swaying sheets) the two give other pictures. The emulation's
    // precomputed index buffer for quads is rewritten in Mesa's order, same size.
    splitQuadsAsMesa: function() {
      var count = GL.MAX_TEMP_BUFFER_SIZE >> 1;
      var indices = new Uint16Array(count);
      var pattern = [0, 1, 3, 1, 2, 3];
      for (var i = 0; i < count; ++i) indices[i] = 4 * Math.floor(i / 6) + pattern[i % 6];
      GLctx.bindBuffer(GLctx.ELEMENT_ARRAY_BUFFER, GL.currentContext.tempQuadIndexBuffer);
      GLctx.bufferData(GLctx.ELEMENT_ARRAY_BUFFER, indices, GLctx.STATIC_DRAW);
      GLctx.bindBuffer(GLctx.ELEMENT_ARRAY_BUFFER, null);
    },

    // GL_TEXTURE_BIT: every unit's switch, texture and mode, and the active unit.
    saveTextureState: function() {
      return {units: halvekinGlGaps.units.map(function(u) { return Object.assign({}, u); }),
              active: halvekinGlGaps.activeUnit};
    },
    // Units set since the save go back to what they were, or to the first state.
    restoreTextureState: function(saved) {
      var now = halvekinGlGaps.units;
      for (var u = 0; u < now.length; ++u) {
        var was = saved.units[u] || {enabled: false, texture: 0, envMode: 0x2100};
        var is = now[u];
        if (was.enabled == is.enabled && was.texture == is.texture && was.envMode == is.envMode) continue;
        _glActiveTexture(0x84C0 + u);
        (was.enabled ? _glEnable : _glDisable)(0x0DE1 /* GL_TEXTURE_2D */);
        _glBindTexture(0x0DE1, was.texture);
        _glTexEnvi(0x2300 /* GL_TEXTURE_ENV */, 0x2200 /* GL_TEXTURE_ENV_MODE */, was.envMode);
      }
      _glActiveTexture(0x84C0 + saved.active);
    },

    // The rest of the state the show changes between frames, for GL_ALL_ATTRIB_BITS:
    // the switches, depth writes and test, blending, the front face and the fog.
    saveServerState: function() {
      var caps = [0x0BE2 /* GL_BLEND */, 0x0B44 /* GL_CULL_FACE */, 0x0B71 /* GL_DEPTH_TEST */, 0x0B60 /* GL_FOG */];
      return {
        caps: caps.map(function(cap) { return [cap, _glIsEnabled(cap)]; }),
        depthMask: GLctx.getParameter(GLctx.DEPTH_WRITEMASK),
        depthFunc: GLctx.getParameter(GLctx.DEPTH_FUNC),
        blend: [GLctx.getParameter(GLctx.BLEND_SRC_RGB), GLctx.getParameter(GLctx.BLEND_DST_RGB)],
        frontFace: GLctx.getParameter(GLctx.FRONT_FACE),
        fog: {mode: GLEmulation.fogMode, density: GLEmulation.fogDensity, start: GLEmulation.fogStart,
              end: GLEmulation.fogEnd, color: GLEmulation.fogColor ? GLEmulation.fogColor.slice() : null},
      };
    },
    restoreServerState: function(saved) {
      saved.caps.forEach(function(c) { (c[1] ? _glEnable : _glDisable)(c[0]); });
      _glDepthMask(saved.depthMask);
      _glDepthFunc(saved.depthFunc);
      _glBlendFunc(saved.blend[0], saved.blend[1]);
      _glFrontFace(saved.frontFace);
      GLEmulation.fogMode = saved.fog.mode;
      GLEmulation.fogDensity = saved.fog.density;
      GLEmulation.fogStart = saved.fog.start;
      GLEmulation.fogEnd = saved.fog.end;
      GLEmulation.fogColor = saved.fog.color;
    },
  },
  $halvekinGlGaps__postset: 'halvekinGlGaps.wrapGetIntegerv(); halvekinGlGaps.wrapHint(); ' +
    'halvekinGlGaps.wrapTextureState(); halvekinGlGaps.wrapWideLines();',

  // Called once the context exists: three parts of the emulation's first state,
  // and its shaders.
  halvekin_gl_context_ready__deps: ['$halvekinGlGaps'],
  halvekin_gl_context_ready: function() {
    halvekinGlGaps.keepVerticesInTheEyePlane();
    halvekinGlGaps.useTextureMatricesFromTheStart();
    halvekinGlGaps.takeIdentityTextureMatrices();
    halvekinGlGaps.splitQuadsAsMesa();
  },

  // The ARB name of texture-unit selection, which the emulation has only without
  // the suffix.
  glActiveTextureARB__deps: ['$halvekinGlGaps'],
  glActiveTextureARB: function(texture) {
    _glActiveTexture(texture);
  },

  // Texture coordinates for one unit inside glBegin/glEnd, as the emulation's
  // glTexCoord2f does for the first.
  glMultiTexCoord2fARB__deps: ['$GLImmediate'],
  glMultiTexCoord2fARB: function(target, s, t) {
    GLImmediate.vertexData[GLImmediate.vertexCounter++] = s;
    GLImmediate.vertexData[GLImmediate.vertexCounter++] = t;
    GLImmediate.addRendererComponent(GLImmediate.TEXTURE0 + (target - 0x84C0 /* GL_TEXTURE0 */), 2, GLctx.FLOAT);
  },

  // The attribute stack, for the groups the show saves: GL_TEXTURE_BIT and
  // GL_ALL_ATTRIB_BITS (of which the state above).
  glPushAttrib__deps: ['$halvekinGlGaps'],
  glPushAttrib: function(mask) {
    var all = mask == 0xFFFFFFFF || mask == -1; // GL_ALL_ATTRIB_BITS
    halvekinGlGaps.attribStack.push({
      texture: (all || (mask & 0x00040000 /* GL_TEXTURE_BIT */)) ? halvekinGlGaps.saveTextureState() : null,
      server: all ? halvekinGlGaps.saveServerState() : null,
    });
  },
  glPopAttrib__deps: ['$halvekinGlGaps'],
  glPopAttrib: function() {
    var saved = halvekinGlGaps.attribStack.pop();
    if (!saved) return;
    if (saved.server) halvekinGlGaps.restoreServerState(saved.server);
    if (saved.texture) halvekinGlGaps.restoreTextureState(saved.texture);
  },

  // The client attribute stack: the show draws in immediate mode only and keeps no
  // client arrays, so there is nothing in it but the depth of the stack.
  glPushClientAttrib__deps: ['$halvekinGlGaps'],
  glPushClientAttrib: function(mask) {
    halvekinGlGaps.clientAttribStack.push(mask);
  },
  glPopClientAttrib__deps: ['$halvekinGlGaps'],
  glPopClientAttrib: function() {
    halvekinGlGaps.clientAttribStack.pop();
  },

  // The emulation's shaders interpolate colours, which is GL_SMOOTH, the only model
  // the show asks for; the emulation would print a TODO line for each call.
  glShadeModel: function(mode) {},

  // Colour-index clearing: an RGBA canvas has no index.
  glClearIndex: function(c) {},

  // The canvas has one colour buffer to read, the one being drawn.
  glReadBuffer: function(mode) {},

  // The show names its textures itself and never asks glGenTextures; OpenGL makes a
  // texture at the first bind of a new name, WebGL binds nothing. So does this.
  glBindTexture__deps: ['$halvekinGlGaps'],
  glBindTexture: function(target, texture) {
    halvekinGlGaps.unit(halvekinGlGaps.activeUnit).texture = texture;
    if (texture && !GL.textures[texture]) {
      var made = GLctx.createTexture();
      made.name = texture;
      GL.textures[texture] = made;
    }
    GLctx.bindTexture(target, texture ? GL.textures[texture] : null);
  },

  // WebGL 1 copies only into the framebuffer's own formats and knows no sized
  // internal formats: a copy asked as RGBA8 or RGBA from the opaque canvas is made
  // as RGB, whose alpha reads 1, as the opaque frame's does.
  glCopyTexImage2D: function(target, level, internalFormat, x, y, width, height, border) {
    var opaque = {0x8058: 1 /* GL_RGBA8 */, 0x1908: 1 /* GL_RGBA */, 4: 1, 0x8051: 1 /* GL_RGB8 */, 3: 1};
    var format = opaque[internalFormat] ? 0x1907 /* GL_RGB */ : internalFormat;
    GLctx.copyTexImage2D(target, level, format, x, y, width, height, border);
  },

  // Uploads: WebGL 1 wants the internal format to be the source format and has no
  // BGR or BGRA, which are turned into RGB and RGBA here. Bytes only, as the show
  // uploads; rows are packed (every width the show uploads keeps 4-byte rows).
  // While the show loads, the page may take its turn after an upload.
  glTexImage2D__deps: ['$halvekinTurns'],
  glTexImage2D: function(target, level, internalFormat, width, height, border, format, type, pixels) {
    if (halvekinTurns.resuming()) return;
    var channels = {0x1907: 3, 0x80E0: 3, 0x1908: 4, 0x80E1: 4, 0x1909: 1, 0x190A: 2}[format];
    var data = null;
    if (pixels) {
      data = HEAPU8.subarray(pixels, pixels + width * height * channels);
      if (format == 0x80E0 /* GL_BGR */ || format == 0x80E1 /* GL_BGRA */) {
        data = data.slice();
        for (var p = 0; p < data.length; p += channels) {
          var b = data[p];
          data[p] = data[p + 2];
          data[p + 2] = b;
        }
        format = format == 0x80E0 ? 0x1907 /* GL_RGB */ : 0x1908 /* GL_RGBA */;
      }
    } else if (format == 0x80E0 || format == 0x80E1) {
      format = format == 0x80E0 ? 0x1907 : 0x1908;
    }
    GLctx.texImage2D(target, level, format, width, height, border, format, type, data);
    halvekinTurns.give();
  },
});
