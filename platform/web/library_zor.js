// Browser side of the web backend: the canvas and its size, focus and
// visibility as window events, the key-state table, and Web Audio output.
// The C++ side (web_*.cpp) reaches these through the zorWeb* functions.

mergeInto(LibraryManager.library, {
  $ZOR: {
    // Window events waiting for zorWebNextEvent, as [kind, value] pairs.
    // Kinds: 1 size, 2 focus (value 1 gained, 0 lost), 3 hidden, 4 shown.
    events: [],
    canvas: null,
    context: null,
    image: null,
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

    // The canvas takes the size of its area, within the window limits.
    fit: function() {
      var area = ZOR.canvas.parentElement || document.body;
      var w = Math.min(Math.max(area.clientWidth | 0, ZOR.minWidth), ZOR.maxWidth);
      var h = Math.min(Math.max(area.clientHeight | 0, ZOR.minHeight), ZOR.maxHeight);
      if (w === ZOR.canvas.width && h === ZOR.canvas.height) return;
      ZOR.canvas.width = w;
      ZOR.canvas.height = h;
      ZOR.image = null;
      ZOR.push(1, 0);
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

  zorWebBindKey__deps: ['$ZOR'],
  zorWebBindKey: function(name, keyCode) {
    ZOR.keyCodes[UTF8ToString(name)] = keyCode;
  },

  zorWebWindowCreate__deps: ['$ZOR'],
  zorWebWindowCreate: function(minWidth, minHeight, maxWidth, maxHeight) {
    if (ZOR.canvas !== null) return 1;
    var canvas = document.getElementById('zor-canvas');
    var context = canvas !== null ? canvas.getContext('2d', {alpha: false}) : null;
    if (context === null) return 0;
    ZOR.canvas = canvas;
    ZOR.context = context;
    ZOR.minWidth = minWidth;
    ZOR.minHeight = minHeight;
    ZOR.maxWidth = maxWidth;
    ZOR.maxHeight = maxHeight;
    ZOR.held = new Uint8Array(256);
    ZOR.fit();
    ZOR.events = [];
    ZOR.push(1, 0);  // a new window reports its size and activation at once
    ZOR.active = document.hasFocus();
    ZOR.push(2, ZOR.active ? 1 : 0);
    if (document.hidden) ZOR.push(3, 0);
    ZOR.listen(window, 'resize', ZOR.fit);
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

  zorWebCanvasSize__deps: ['$ZOR'],
  zorWebCanvasSize: function(widthOut, heightOut) {
    HEAP32[widthOut >> 2] = ZOR.canvas !== null ? ZOR.canvas.width : 0;
    HEAP32[heightOut >> 2] = ZOR.canvas !== null ? ZOR.canvas.height : 0;
  },

  // RGBA pixels in the module's memory onto the canvas, in one call. The
  // memory does not grow, so the view on it stays valid between frames.
  zorWebPresent__deps: ['$ZOR'],
  zorWebPresent: function(rgba, width, height) {
    if (ZOR.canvas === null) return;
    var image = ZOR.image;
    if (image === null || image.width !== width || image.height !== height || ZOR.imageAt !== rgba ||
        image.data.buffer !== HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
      ZOR.image = image;
      ZOR.imageAt = rgba;
    }
    ZOR.context.putImageData(image, 0, 0);
    Module['framesPresented'] = (Module['framesPresented'] || 0) + 1;
  },

  zorWebWindowDestroy__deps: ['$ZOR'],
  zorWebWindowDestroy: function() {
    ZOR.listeners.forEach(function(entry) { entry[0].removeEventListener(entry[1], entry[2]); });
    ZOR.listeners = [];
    ZOR.canvas = null;
    ZOR.context = null;
    ZOR.image = null;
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
});
