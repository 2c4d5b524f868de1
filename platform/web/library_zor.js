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

    onKey: function(event, down) {
      var code = ZOR.keyCodes[event.code];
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
