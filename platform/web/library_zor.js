// Browser side of the web backend: the canvas and its size, focus and
// visibility as window events, the key-state table, Web Audio output, and
// the screen (the frame's size on the page and its drawing, on the GPU where
// the page has WebGL). The C++ side (web_*.cpp) reaches these through the
// zorWeb* functions.

mergeInto(LibraryManager.library, {
  $ZOR: {
    // Window events waiting for zorWebNextEvent, as [kind, value] pairs.
    // Kinds: 1 size, 2 focus (value 1 gained, 0 lost), 3 hidden, 4 shown.
    events: [],
    canvas: null,
    active: false,
    keyCodes: {},            // KeyboardEvent.code -> the game's key code
    downBy: {},              // KeyboardEvent.code -> the game's key code it pressed
    touchButtons: 0,         // pad buttons held on the touch controls
    touchSeen: false,
    held: null,              // 256 entries, 1 while the key is down
    listeners: [],

    // Web Audio: the context is made at the first key press (browsers start
    // sound only on a user gesture). Until it runs, written buffers are
    // paced by the page clock and not heard.
    waveOpen: false,
    audio: null,
    audioBuffers: [null, null],
    sources: [null, null],
    busy: [false, false],
    endTime: [0, 0],
    playEnd: 0,
    buffersPlayed: 0,        // buffers handed to the audio output, for the page's test

    push: function(kind, value) {
      if (ZOR.events.length < 64) ZOR.events.push([kind, value]);
    },

    setActive: function(active) {
      if (!active && ZOR.held !== null) ZOR.held.fill(0);  // key-ups are not seen without the focus
      if (active === ZOR.active) return;
      ZOR.active = active;
      ZOR.push(2, active ? 1 : 0);
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler);
      ZOR.listeners.push([target, type, handler]);
    },

    // Letters follow the labels on the keys (KeyboardEvent.key), as the title
    // pictures name them; a layout without Latin letters, and every other
    // key, goes by the key's place (KeyboardEvent.code). A key is let go as
    // the code it was pressed as.
    keyFor: function(event, down) {
      var code = ZOR.downBy[event.code];
      if (!down) {
        delete ZOR.downBy[event.code];
        return code !== undefined ? code : ZOR.keyCodes[event.code];
      }
      var key = event.key;
      code = ZOR.keyCodes[event.code];
      if (typeof key === 'string' && key.length === 1) {
        var letter = key.toUpperCase().charCodeAt(0);
        if (letter >= 65 && letter <= 90) code = letter;
      }
      if (code !== undefined) ZOR.downBy[event.code] = code;
      return code;
    },

    // The touch controls (#zor-touch in the page): shown from the first touch
    // on; every finger on a control holds its pad buttons. The page neither
    // scrolls nor zooms under them.
    bindTouch: function() {
      var area = document.getElementById('zor-area');
      if (area === null) return;
      var onTouch = function(event) {
        if (!ZOR.touchSeen) {
          ZOR.touchSeen = true;
          document.body.classList.add('zor-touch');
        }
        ZOR.setActive(true);
        ZOR.startAudio();
        var buttons = 0;
        for (var i = 0; i < event.touches.length; i++) {
          var touch = event.touches[i];
          var target = document.elementFromPoint(touch.clientX, touch.clientY);
          var bits = target !== null ? target.getAttribute('data-pad') : null;
          if (bits !== null) buttons |= parseInt(bits, 10) | 0;
        }
        ZOR.touchButtons = buttons;
        if (event.cancelable) event.preventDefault();
      };
      ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function(type) {
        ZOR.listen(area, type, onTouch);
      });
    },

    onKey: function(event, down) {
      // Typing into the page's own form is not play.
      if (down && event.target instanceof Element && event.target.closest('input, button, select, textarea')) return;
      var code = ZOR.keyFor(event, down);
      if (down) {
        // Key events reach only the page that has the focus.
        ZOR.setActive(true);
        ZOR.startAudio();
      }
      if (code === undefined || ZOR.held === null) return;
      ZOR.held[code] = down ? 1 : 0;
      // The game's keys do not scroll the page or open browser functions;
      // shortcuts with modifiers stay the browser's.
      if (!event.ctrlKey && !event.metaKey && !event.altKey) event.preventDefault();
    },

    audioNow: function() {
      if (ZOR.audio !== null && ZOR.audio.state === 'running') return ZOR.audio.currentTime;
      return performance.now() / 1000;
    },

    // A change of clock (the context starting or stopping) frees both buffers.
    resetSchedule: function() {
      for (var i = 0; i < 2; i++) {
        if (ZOR.sources[i] !== null) {
          try { ZOR.sources[i].stop(); } catch (e) {}
          ZOR.sources[i] = null;
        }
        ZOR.busy[i] = false;
      }
      ZOR.playEnd = ZOR.audioNow();
    },

    startAudio: function() {
      if (!ZOR.waveOpen || ZOR.audio !== null) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      try {
        ZOR.audio = new Context();
      } catch (e) {
        ZOR.audio = null;
        return;
      }
      ZOR.audio.onstatechange = ZOR.resetSchedule;
      if (ZOR.audio.state !== 'running') ZOR.audio.resume().catch(function() {});
      ZOR.resetSchedule();
    },
  },

  // The screen: the frame's size on the page, the canvas's size and the
  // drawing of each frame. The frame takes the shape of its area within the
  // window limits (a 1920 x 1080 area gets a 1024 x 576 frame), is scaled to
  // fill the area, letterboxed where the shapes differ, and drawn with sharp
  // pixels at the screen's own density (devicePixelRatio): on the GPU, the
  // 8-bit frame and the 256-entry palette as two textures looked up in the
  // fragment shader, so a fade uploads 1 KB; in Canvas 2D from RGBA pixels
  // scaled by the browser where the page has no WebGL.
  $ZORScreen__deps: ['$ZOR'],
  $ZORScreen: {
    canvas: null,
    gl: null,
    context: null,           // Canvas 2D when there is no WebGL
    image: null,
    imageAt: 0,
    program: null,
    frameTexture: null,
    paletteTexture: null,
    uniforms: null,
    textureWidth: 0,
    textureHeight: 0,
    palette: null,           // the colour table the palette texture holds
    paletteUploads: 0,       // for the page's test: palette textures sent to the GPU
    frameWidth: 0,
    frameHeight: 0,
    ratio: 1,
    last: null,              // the last frame's drawing, to draw it again for a sample

    attach: function(canvas, minWidth, minHeight, maxWidth, maxHeight) {
      var S = ZORScreen;
      S.canvas = canvas;
      S.limits = [minWidth, minHeight, maxWidth, maxHeight];
      S.palette = new Uint8Array(1024);
      var options = {alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false};
      var gl = null;
      try {
        gl = canvas.getContext('webgl', options);
      } catch (e) {
        gl = null;
      }
      if (gl !== null && S.setUp(gl)) {
        S.gl = gl;
        return true;
      }
      S.gl = null;
      S.context = canvas.getContext('2d', {alpha: false});
      if (S.context === null) return false;
      canvas.style.imageRendering = 'pixelated';
      return true;
    },

    detach: function() {
      var S = ZORScreen;
      if (document.fullscreenElement) document.exitFullscreen().catch(function() {});
      S.canvas = null;
      S.gl = null;
      S.context = null;
      S.image = null;
      S.last = null;
    },

    // The frame's size for an area of w x h CSS pixels: the area where it
    // fits the limits, else the area's shape scaled down to the largest
    // frame within them; then held to the limits.
    frameSizeFor: function(w, h) {
      var L = ZORScreen.limits;
      var fw = w, fh = h;
      if (fw * L[3] >= fh * L[2]) {
        if (fw > L[2]) { fh = Math.round(fh * L[2] / fw); fw = L[2]; }
      } else if (fh > L[3]) {
        fw = Math.round(fw * L[3] / fh); fh = L[3];
      }
      return [Math.min(Math.max(fw, L[0]), L[2]), Math.min(Math.max(fh, L[1]), L[3])];
    },

    // The frame's size from the canvas's area, and the canvas over the part
    // of the area the scaled frame covers (the page centres it).
    fit: function() {
      var S = ZORScreen;
      if (S.canvas === null) return;
      var area = S.canvas.parentElement || document.body;
      var w = Math.max(area.clientWidth | 0, 1), h = Math.max(area.clientHeight | 0, 1);
      var frame = S.frameSizeFor(w, h);
      var scale = Math.min(w / frame[0], h / frame[1]);
      var ratio = window.devicePixelRatio || 1;
      S.ratio = ratio;
      var deviceWidth = Math.max(1, Math.round(frame[0] * scale * ratio));
      var deviceHeight = Math.max(1, Math.round(frame[1] * scale * ratio));
      S.canvas.style.width = deviceWidth / ratio + 'px';
      S.canvas.style.height = deviceHeight / ratio + 'px';
      // WebGL scales to the screen's pixels itself; Canvas 2D holds the
      // frame and the browser scales it.
      var backing = S.gl !== null ? [deviceWidth, deviceHeight] : frame;
      if (S.canvas.width !== backing[0]) S.canvas.width = backing[0];
      if (S.canvas.height !== backing[1]) S.canvas.height = backing[1];
      if (frame[0] === S.frameWidth && frame[1] === S.frameHeight) return;
      S.frameWidth = frame[0];
      S.frameHeight = frame[1];
      S.image = null;
      ZOR.push(1, 0);
    },

    toggleFullscreen: function() {
      var S = ZORScreen;
      if (S.canvas === null) return;
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function() {});
        return;
      }
      var area = S.canvas.parentElement || S.canvas;
      if (area.requestFullscreen) area.requestFullscreen().catch(function() {});
    },

    listen: function() {
      var S = ZORScreen;
      ZOR.listen(window, 'resize', S.fit);
      ZOR.listen(document, 'fullscreenchange', S.fit);
      ZOR.listen(window, 'keydown', function(event) {
        if (event.code !== 'F11' || event.ctrlKey || event.metaKey || event.altKey || event.repeat) return;
        event.preventDefault();
        S.toggleFullscreen();
      });
      var button = document.getElementById('zor-fullscreen');
      if (button !== null) ZOR.listen(button, 'click', function() { button.blur(); S.toggleFullscreen(); });
      ZOR.listen(S.canvas, 'webglcontextlost', function(event) { event.preventDefault(); });
      ZOR.listen(S.canvas, 'webglcontextrestored', function() {
        if (S.gl !== null && !S.setUp(S.gl)) S.gl = null;
      });
    },

    compile: function(gl, type, source) {
      var shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
    },

    texture: function(gl) {
      var texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return texture;
    },

    // One triangle over the canvas. A canvas pixel shows the frame's pixel
    // (x - blitOffsetX, y) of the visible size, its byte looked up in the
    // palette (stored as the colour table's blue, green, red, reserved).
    setUp: function(gl) {
      var S = ZORScreen;
      var vertex = S.compile(gl, gl.VERTEX_SHADER,
        'attribute vec2 corner;\n' +
        'varying vec2 place;\n' +
        'void main() {\n' +
        '  place = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5;\n' +
        '  gl_Position = vec4(corner, 0.0, 1.0);\n' +
        '}\n');
      var fragment = S.compile(gl, gl.FRAGMENT_SHADER,
        '#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n' +
        'uniform sampler2D frame;\n' +
        'uniform sampler2D palette;\n' +
        'uniform vec2 visible;\n' +
        'uniform vec2 shift;\n' +
        'uniform vec2 texels;\n' +
        'varying vec2 place;\n' +
        'void main() {\n' +
        '  vec2 pixel = min(floor(place * visible), visible - 1.0);\n' +
        '  float index = texture2D(frame, (pixel + shift + 0.5) / texels).r;\n' +
        '  vec4 entry = texture2D(palette, vec2((floor(index * 255.0 + 0.5) + 0.5) / 256.0, 0.5));\n' +
        '  gl_FragColor = vec4(entry.b, entry.g, entry.r, 1.0);\n' +
        '}\n');
      if (vertex === null || fragment === null) return false;
      var program = gl.createProgram();
      gl.attachShader(program, vertex);
      gl.attachShader(program, fragment);
      gl.bindAttribLocation(program, 0, 'corner');
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      var buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      S.uniforms = {
        visible: gl.getUniformLocation(program, 'visible'),
        shift: gl.getUniformLocation(program, 'shift'),
        texels: gl.getUniformLocation(program, 'texels'),
      };
      gl.uniform1i(gl.getUniformLocation(program, 'frame'), 0);
      gl.uniform1i(gl.getUniformLocation(program, 'palette'), 1);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.activeTexture(gl.TEXTURE1);
      S.paletteTexture = S.texture(gl);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, S.palette);
      gl.activeTexture(gl.TEXTURE0);
      S.frameTexture = S.texture(gl);
      S.program = program;
      S.textureWidth = 0;
      S.textureHeight = 0;
      S.last = null;
      return true;
    },

    // The frame's bytes as a one-channel texture every frame; the palette
    // only when its 1024 bytes changed.
    presentIndexed: function(pixels, width, height, pitch, colourTable, blitOffsetX) {
      var S = ZORScreen, gl = S.gl;
      if ((window.devicePixelRatio || 1) !== S.ratio) S.fit();
      if (gl.isContextLost()) return;
      var bytes = HEAPU8.subarray(pixels, pixels + pitch * height);
      if (S.textureWidth !== pitch || S.textureHeight !== height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, pitch, height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, bytes);
        S.textureWidth = pitch;
        S.textureHeight = height;
      } else {
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, pitch, height, gl.LUMINANCE, gl.UNSIGNED_BYTE, bytes);
      }
      var table = HEAPU8.subarray(colourTable, colourTable + 1024), palette = S.palette;
      var same = true;
      for (var i = 0; i < 1024; i++) {
        if (palette[i] !== table[i]) { same = false; break; }
      }
      if (!same) {
        palette.set(table);
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE, palette);
        gl.activeTexture(gl.TEXTURE0);
        S.paletteUploads++;
      }
      S.last = [Math.min(S.frameWidth, width + blitOffsetX), Math.min(S.frameHeight, height), -blitOffsetX, pitch,
                height];
      S.draw();
    },

    draw: function() {
      var S = ZORScreen, gl = S.gl, d = S.last;
      if (d === null) return;
      gl.viewport(0, 0, S.canvas.width, S.canvas.height);
      gl.uniform2f(S.uniforms.visible, d[0], d[1]);
      gl.uniform2f(S.uniforms.shift, d[2], 0);
      gl.uniform2f(S.uniforms.texels, d[3], d[4]);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    },

    // RGBA pixels in the module's memory onto the canvas, in one call. The
    // memory does not grow, so the view on it stays valid between frames.
    presentRgba: function(rgba, width, height) {
      var S = ZORScreen;
      if (S.context === null) return;
      var image = S.image;
      if (image === null || image.width !== width || image.height !== height || S.imageAt !== rgba ||
          image.data.buffer !== HEAPU8.buffer) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
        S.image = image;
        S.imageAt = rgba;
      }
      S.context.putImageData(image, 0, 0);
    },

    // For the page's test: the red byte of every step-th pixel of the
    // canvas as shown (WebGL's picture drawn again to be read back).
    sample: function(step) {
      var S = ZORScreen, c = S.canvas, data;
      if (c === null) return [];
      if (S.gl !== null) {
        S.draw();
        data = new Uint8Array(c.width * c.height * 4);
        S.gl.readPixels(0, 0, c.width, c.height, S.gl.RGBA, S.gl.UNSIGNED_BYTE, data);
      } else {
        data = S.context.getImageData(0, 0, c.width, c.height).data;
      }
      var out = [];
      for (var i = 0; i < data.length; i += 4 * step) out.push(data[i]);
      return out;
    },
  },

  zorWebBindKey__deps: ['$ZOR'],
  zorWebBindKey: function(name, keyCode) {
    ZOR.keyCodes[UTF8ToString(name)] = keyCode;
  },

  zorWebWindowCreate__deps: ['$ZOR', '$ZORScreen'],
  zorWebWindowCreate: function(minWidth, minHeight, maxWidth, maxHeight) {
    if (ZOR.canvas !== null) return 1;
    var canvas = document.getElementById('zor-canvas');
    if (canvas === null || !ZORScreen.attach(canvas, minWidth, minHeight, maxWidth, maxHeight)) return 0;
    ZOR.canvas = canvas;
    ZOR.held = new Uint8Array(256);
    ZORScreen.fit();
    ZOR.events = [];
    ZOR.push(1, 0);  // a new window reports its size and activation at once
    ZOR.active = document.hasFocus();
    ZOR.push(2, ZOR.active ? 1 : 0);
    if (document.hidden) ZOR.push(3, 0);
    ZORScreen.listen();
    ZOR.listen(window, 'focus', function() { ZOR.setActive(true); });
    ZOR.listen(window, 'blur', function() { ZOR.setActive(false); });
    ZOR.listen(document, 'visibilitychange', function() { ZOR.push(document.hidden ? 3 : 4, 0); });
    ZOR.listen(window, 'keydown', function(event) { ZOR.onKey(event, true); });
    ZOR.listen(window, 'keyup', function(event) { ZOR.onKey(event, false); });
    ZOR.bindTouch();
    return 1;
  },

  zorWebNextEvent__deps: ['$ZOR'],
  zorWebNextEvent: function(kindOut, valueOut) {
    if (ZOR.events.length === 0) return 0;
    var event = ZOR.events.shift();
    HEAP32[kindOut >> 2] = event[0];
    HEAP32[valueOut >> 2] = event[1];
    return 1;
  },

  zorWebCanvasSize__deps: ['$ZOR', '$ZORScreen'],
  zorWebCanvasSize: function(widthOut, heightOut) {
    HEAP32[widthOut >> 2] = ZOR.canvas !== null ? ZORScreen.frameWidth : 0;
    HEAP32[heightOut >> 2] = ZOR.canvas !== null ? ZORScreen.frameHeight : 0;
  },

  zorWebPresentIndexed__deps: ['$ZOR', '$ZORScreen'],
  zorWebPresentIndexed: function(pixels, width, height, pitch, colourTable, blitOffsetX) {
    if (ZOR.canvas === null || ZORScreen.gl === null) return 0;
    ZORScreen.presentIndexed(pixels, width, height, pitch, colourTable, blitOffsetX);
    Module['framesPresented'] = (Module['framesPresented'] || 0) + 1;
    return 1;
  },

  zorWebPresent__deps: ['$ZOR', '$ZORScreen'],
  zorWebPresent: function(rgba, width, height) {
    if (ZOR.canvas === null) return;
    ZORScreen.presentRgba(rgba, width, height);
    Module['framesPresented'] = (Module['framesPresented'] || 0) + 1;
  },

  zorWebWindowDestroy__deps: ['$ZOR', '$ZORScreen'],
  zorWebWindowDestroy: function() {
    ZOR.listeners.forEach(function(entry) { entry[0].removeEventListener(entry[1], entry[2]); });
    ZOR.listeners = [];
    ZORScreen.detach();
    ZOR.canvas = null;
    ZOR.events = [];
    ZOR.held = null;
  },

  zorWebKeyHeld__deps: ['$ZOR'],
  zorWebKeyHeld: function(keyCode) {
    return ZOR.held !== null && keyCode >= 0 && keyCode < 256 ? ZOR.held[keyCode] : 0;
  },

  // The pads in the standard layout (buttons 0 A, 1 B, 2 X, 3 Y, 4 and 5
  // the shoulders, 6 and 7 the triggers, 8 Back, 9 Start, 12 to 15 the
  // direction pad; axes 0 and 1 the left stick), merged with the touch
  // controls, into buttons (platform/pad.h), stick x, y, triggers.
  zorWebPadRead__deps: ['$ZOR'],
  zorWebPadRead: function(out) {
    var BITS = [0x1, 0x2, 0x4, 0x8, 0x40, 0x80, 0, 0, 0x10, 0x20, 0, 0, 0x100, 0x200, 0x400, 0x800];
    var buttons = ZOR.touchButtons, x = 0, y = 0, left = 0, right = 0;
    var pads = [];
    try {
      pads = navigator.getGamepads ? navigator.getGamepads() : [];
    } catch (e) {}
    for (var p = 0; pads && p < pads.length; p++) {
      var pad = pads[p];
      if (!pad || pad.connected === false) continue;
      var standard = pad.mapping === 'standard';
      for (var b = 0; b < pad.buttons.length && b < BITS.length; b++) {
        if (!standard && b > 3) break;
        if (pad.buttons[b] && pad.buttons[b].pressed) buttons |= BITS[b];
      }
      var axis = function(n) {
        var v = pad.axes && pad.axes.length > n ? Number(pad.axes[n]) : 0;
        return isFinite(v) ? Math.max(-32767, Math.min(32767, Math.round(v * 32767))) : 0;
      };
      var trigger = function(n) {
        var v = standard && pad.buttons.length > n && pad.buttons[n] ? Number(pad.buttons[n].value) : 0;
        return isFinite(v) ? Math.max(0, Math.min(255, Math.round(v * 255))) : 0;
      };
      var px = axis(0), py = axis(1);
      if (Math.abs(px) > Math.abs(x)) x = px;
      if (Math.abs(py) > Math.abs(y)) y = py;
      left = Math.max(left, trigger(6));
      right = Math.max(right, trigger(7));
    }
    HEAP32[out >> 2] = buttons;
    HEAP32[(out >> 2) + 1] = x;
    HEAP32[(out >> 2) + 2] = y;
    HEAP32[(out >> 2) + 3] = left;
    HEAP32[(out >> 2) + 4] = right;
  },

  // The kept files as localStorage entries, each byte one character.
  $ZOR_STORAGE_NAMES: ['zor.settings', 'zor.highscore'],
  zorWebStorageRead__deps: ['$ZOR_STORAGE_NAMES'],
  zorWebStorageRead: function(file, bytes, capacity) {
    var text = null;
    try {
      text = window.localStorage.getItem(ZOR_STORAGE_NAMES[file]);
    } catch (e) {
      return -1;
    }
    if (typeof text !== 'string') return -1;
    var n = Math.min(text.length, capacity);
    for (var k = 0; k < n; k++) HEAPU8[bytes + k] = text.charCodeAt(k) & 0xFF;
    return text.length > capacity ? capacity + 1 : text.length;
  },

  zorWebStorageWrite__deps: ['$ZOR_STORAGE_NAMES'],
  zorWebStorageWrite: function(file, bytes, count) {
    try {
      var text = '';
      for (var k = 0; k < count; k++) text += String.fromCharCode(HEAPU8[bytes + k]);
      window.localStorage.setItem(ZOR_STORAGE_NAMES[file], text);  // one whole value: old or new
      return 1;
    } catch (e) {
      return 0;
    }
  },

  zorWebWaveOpen__deps: ['$ZOR'],
  zorWebWaveOpen: function() {
    if (typeof window === 'undefined' || !(window.AudioContext || window.webkitAudioContext)) return 0;
    ZOR.waveOpen = true;
    ZOR.resetSchedule();
    return 1;
  },

  zorWebWaveDone__deps: ['$ZOR'],
  zorWebWaveDone: function(index) {
    if (ZOR.busy[index] && ZOR.audioNow() >= ZOR.endTime[index]) {
      ZOR.busy[index] = false;
      ZOR.sources[index] = null;
    }
    return ZOR.busy[index] ? 0 : 1;
  },

  // Buffers play back to back: one starts where the one before ends, or at
  // once when the output has run dry.
  zorWebWaveWrite__deps: ['$ZOR'],
  zorWebWaveWrite: function(index, bytes, count, sampleRate) {
    if (!ZOR.waveOpen || ZOR.busy[index]) return;
    var start = Math.max(ZOR.playEnd, ZOR.audioNow());
    ZOR.playEnd = start + count / sampleRate;
    ZOR.endTime[index] = ZOR.playEnd;
    ZOR.busy[index] = true;
    var audio = ZOR.audio;
    if (audio === null || audio.state !== 'running') return;
    var buffer = ZOR.audioBuffers[index];
    if (buffer === null || buffer.length !== count) {
      buffer = audio.createBuffer(1, count, sampleRate);
      ZOR.audioBuffers[index] = buffer;
    }
    var samples = buffer.getChannelData(0);
    for (var k = 0; k < count; k++) samples[k] = (HEAPU8[bytes + k] - 128) / 128;
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(start);
    ZOR.sources[index] = source;
    ZOR.buffersPlayed++;
  },

  zorWebWaveReset__deps: ['$ZOR'],
  zorWebWaveReset: function() {
    ZOR.resetSchedule();
  },

  zorWebWaveClose__deps: ['$ZOR'],
  zorWebWaveClose: function() {
    ZOR.resetSchedule();
    ZOR.waveOpen = false;
  },

  // The WebSockets to the meeting server: socket number -> {socket, waiting
  // frames in, frames out held while it opens}. Both queues are bounded as
  // a socket's buffers are: what does not fit is dropped, as a datagram is.
  $ZORLink: {
    links: {},
    MAX_WAITING: 256,
    MAX_HELD: 32,
    MAX_FRAME_BYTES: 2048,
    framesIn: 0,   // for the page's test
    framesOut: 0,

    open: function(number, url) {
      var link = {socket: null, waiting: [], held: [], closed: false};
      ZORLink.links[number] = link;
      try {
        link.socket = new WebSocket(url);
      } catch (e) {
        link.closed = true;
        return link;
      }
      link.socket.binaryType = 'arraybuffer';
      link.socket.onopen = function() {
        link.held.forEach(function(frame) { link.socket.send(frame); });
        ZORLink.framesOut += link.held.length;
        link.held = [];
      };
      link.socket.onmessage = function(event) {
        // Only binary frames of a datagram's size are the game's.
        if (!(event.data instanceof ArrayBuffer) || event.data.byteLength > ZORLink.MAX_FRAME_BYTES) return;
        if (link.waiting.length >= ZORLink.MAX_WAITING) return;
        link.waiting.push(new Uint8Array(event.data));
        ZORLink.framesIn++;
      };
      var opened = false;
      link.socket.addEventListener('open', function() { opened = true; });
      link.socket.onclose = function() {
        link.closed = true;
        link.held = [];
        // The page tells the player; the game's watch over the link goes on.
        if (ZORLink.links[number] === link && typeof window.zorLinkClosed === 'function') window.zorLinkClosed(opened);
      };
      return link;
    },
  },

  zorWebSocketSend__deps: ['$ZORLink'],
  zorWebSocketSend: function(number, name, port, bytes, count) {
    var link = ZORLink.links[number];
    if (link === undefined) {
      var host = UTF8ToString(name);
      if (host.indexOf(':') >= 0) host = '[' + host + ']';
      var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
      link = ZORLink.open(number, scheme + host + ':' + port + '/');
    }
    if (link.closed) return -1;
    var frame = HEAPU8.slice(bytes, bytes + count);
    if (link.socket.readyState === 1) {
      link.socket.send(frame);
      ZORLink.framesOut++;
    } else if (link.held.length < ZORLink.MAX_HELD) {
      link.held.push(frame);
    }
    return count;
  },

  zorWebSocketReceive__deps: ['$ZORLink'],
  zorWebSocketReceive: function(number, bytes, capacity) {
    var link = ZORLink.links[number];
    while (link !== undefined && link.waiting.length > 0) {
      var frame = link.waiting.shift();
      if (frame.length > capacity) continue;
      HEAPU8.set(frame, bytes);
      return frame.length;
    }
    return -1;
  },

  zorWebSocketWaiting__deps: ['$ZORLink'],
  zorWebSocketWaiting: function(number) {
    var link = ZORLink.links[number];
    return link !== undefined && link.waiting.length > 0 ? 1 : 0;
  },

  zorWebSocketClose__deps: ['$ZORLink'],
  zorWebSocketClose: function(number) {
    var link = ZORLink.links[number];
    if (link === undefined) return;
    delete ZORLink.links[number];
    if (link.socket !== null && !link.closed) link.socket.close(1000);
  },

  // The page shows the box (#zor-message, its text and an OK button) if it
  // has one; questions go to the browser's dialog.
  zorWebMessage: function(text, question) {
    var shown = UTF8ToString(text);
    if (question) return window.confirm(shown) ? 1 : 0;
    if (typeof window.zorShowMessage === 'function') window.zorShowMessage(shown);
    return 1;
  },
});
