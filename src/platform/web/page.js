// The page's side of the web kit: the canvas and its scale, pointer, touch and focus, the
// single-copy lock, the log, sprite and replay files, and the replay buttons. The kit calls these
// through Quillomarsh.*; the page's input is written straight into the kit's memory.
var Quillomarsh = (function () {
  'use strict';
  var canvas = null, context = null, image = null;
  var input = 0;  // address of the kit's PageInput: pointerX, pointerY, buttons, active, closed
  var width = 640, height = 480;
  var changed = null;  // resolves the kit's wait while paused
  var logLines = [];
  var touches = new Map();  // touch pointers held on the canvas
  var framesShown = 0, pixelsPut = 0;
  var frameWork = new Float64Array(600), frameCount = 0, workStarted = 0;  // for the benchmark
  var mouseButtons = 0;
  var mouseOnCanvas = false;  // a press began on the canvas and some button is still down
  var wakeLock = null, wakeLockWanted = false;
  var told = [];  // what the program told its user, for the page's note
  // A replay chosen with Play replay… is handed to the page it reloads into through the tab's
  // session storage, under this name.
  var kChosenReplay = 'quillomarsh-chosen-replay';
  var params = new URLSearchParams(location.search);

  function showNote(text) {
    var note = document.getElementById('note');
    if (!note) return;
    note.textContent = text;
    note.hidden = false;
  }

  function set(field, value) { HEAP32[(input >> 2) + field] = value; }
  function get(field) { return HEAP32[(input >> 2) + field]; }

  function notify() {
    if (changed) { var resolve = changed; changed = null; resolve(); }
  }

  // As large as the page has room for: by a whole number of device pixels per screen pixel, so
  // every pixel stays sharp, where there is room for the full size; on a screen narrower than
  // that (a phone held upright), as wide as the screen.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var room = document.getElementById('room') || document.body;
    var availableWidth = room.clientWidth || window.innerWidth;
    var availableHeight = window.innerHeight - (room.offsetTop || 0);
    var scale = Math.min(availableWidth / width, availableHeight / height);
    var cssWidth = scale >= 1 ? width * Math.floor(scale * ratio) / ratio : width * scale;
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssWidth * height / width + 'px';
  }

  // Window pixels to screen pixels, rounded down and not clamped to the canvas.
  function place(event) {
    var box = canvas.getBoundingClientRect();
    set(0, Math.floor((event.clientX - box.left) * width / box.width));
    set(1, Math.floor((event.clientY - box.top) * height / box.height));
  }

  function touchButtons() {
    return touches.size >= 2 ? 2 : touches.size === 1 ? 1 : 0;
  }

  function updateButtons() { set(2, mouseButtons | touchButtons()); }

  // The mouse's buttons as every pointer event tells them (DOM's left 1, right 2, middle 4 are
  // the kit's bits too): a button pressed while another is held, or let go while another stays,
  // comes as a pointermove, not as a pointerdown or pointerup. Presses that began off the canvas
  // (on the page around it) do not count.
  function mouseFrom(e) {
    if (!mouseOnCanvas) return;
    mouseButtons = e.type === 'pointercancel' ? 0 : e.buttons & 7;
    if (mouseButtons === 0) mouseOnCanvas = false;
    updateButtons();
  }

  // The screen is kept from blanking while the game runs; the lock is let go while it is paused
  // (the browser lets it go itself when the page is hidden).
  function keepAwake(wanted) {
    wakeLockWanted = wanted;
    if (!wanted && wakeLock) {
      var held = wakeLock;
      wakeLock = null;
      held.release().catch(function () {});
    } else if (wanted && !wakeLock && navigator.wakeLock) {
      navigator.wakeLock.request('screen').then(function (lock) {
        if (!wakeLockWanted) { lock.release().catch(function () {}); return; }
        wakeLock = lock;
        lock.addEventListener('release', function () { if (wakeLock === lock) wakeLock = null; });
      }, function (error) {
        console.log('[Log.txt] screen wake lock refused: ' + (error && error.name || error));
      });
    }
  }

  function listen() {
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    canvas.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      canvas.setPointerCapture(e.pointerId);
      if (e.pointerType === 'touch') {
        touches.set(e.pointerId, true);
        if (touches.size === 1) place(e);
        updateButtons();
      } else {
        place(e);
        mouseOnCanvas = true;
        mouseFrom(e);
      }
    });
    var release = function (e) {
      if (e.pointerType === 'touch') {
        touches.delete(e.pointerId);
        updateButtons();
      } else {
        mouseFrom(e);
      }
    };
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', release);
    window.addEventListener('pointermove', function (e) {
      if (e.pointerType !== 'touch' || touches.size === 1 && touches.has(e.pointerId)) place(e);
      if (e.pointerType !== 'touch') mouseFrom(e);
    });
    var activity = function () {
      var active = document.visibilityState === 'visible' && document.hasFocus();
      set(3, active ? 1 : 0);
      keepAwake(active);
      notify();
    };
    document.addEventListener('visibilitychange', activity);
    window.addEventListener('focus', activity);
    window.addEventListener('blur', activity);
    window.addEventListener('pagehide', function () { set(4, 1); notify(); });
    window.addEventListener('resize', fit);
    activity();
  }

  return {
    start: function (inputAddress, w, h) {
      input = inputAddress;
      width = w;
      height = h;
      canvas = document.getElementById('screen');
      canvas.width = w;
      canvas.height = h;
      context = canvas.getContext('2d', { alpha: false });
      image = null;
      listen();
      fit();
    },
    takeLock: function (name) {
      if (!navigator.locks) return Promise.resolve(1);
      return new Promise(function (resolve) {
        navigator.locks.request(name, { ifAvailable: true }, function (lock) {
          if (!lock) { resolve(0); return null; }
          resolve(1);
          return new Promise(function () {});  // held as long as the page lives
        });
      });
    },
    // Puts the changed rectangles (left, top, width, height, each) of the converted frame.
    show: function (pixels, rects) {
      framesShown++;
      // The converted frame is put straight from the program's memory, without a copy of its
      // own; the view is made again only if the memory it looks at moves.
      if (image === null || image.data.buffer !== pixels.buffer || image.data.byteOffset !== pixels.byteOffset) {
        image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), width, height);
      }
      for (var i = 0; i < rects.length; i += 4) {
        context.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
        pixelsPut += rects[i + 2] * rects[i + 3];
      }
    },
    nextFrame: function () {
      // The main thread's time for the frame just made: game, conversion and drawing.
      var now = performance.now();
      if (workStarted > 0) frameWork[frameCount++ % frameWork.length] = now - workStarted;
      return new Promise(function (resolve) {
        requestAnimationFrame(function () { workStarted = performance.now(); resolve(); });
      });
    },
    // Frames the program has made so far, and of them those put on the canvas: a frame that
    // repeats the last one shown is not put again.
    framesMade: function () { return Module._webFramesMade ? Module._webFramesMade() : 0; },
    framesShown: function () { return framesShown; },
    // Pixels put on the canvas so far, for the page's tests.
    pixelsPut: function () { return pixelsPut; },
    // The program's back buffer widened to RGBA as the canvas shows it, for the page's tests.
    backBufferRgba: function () {
      var rgba = new Uint8ClampedArray(width * height * 4);
      for (var y = 0; y < height; y++) {
        var row = Module._webBackBufferRow(y);
        rgba.set(HEAPU8.subarray(row, row + width * 4), y * width * 4);
      }
      return rgba;
    },
    // The buttons the kit reads now (1 left, 2 right, 4 middle), for the page's tests.
    heldButtons: function () { return get(2); },
    // The last frames' main-thread times in milliseconds, oldest first.
    frameTimes: function () {
      var n = Math.min(frameCount, frameWork.length), times = [];
      for (var i = frameCount - n; i < frameCount; i++) times.push(frameWork[i % frameWork.length]);
      return times;
    },
    sleep: function (milliseconds) {
      return new Promise(function (resolve) { setTimeout(resolve, milliseconds); });
    },
    waitForChange: function () {
      return new Promise(function (resolve) { changed = resolve; });
    },
    logStart: function () { logLines = []; },
    logLine: function (line) {
      logLines.push(line);
      console.log('[Log.txt] ' + line.replace(/\n$/, ''));
    },
    saveLog: function () {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(logLines, { type: 'text/plain' }));
      link.download = 'Log.txt';
      link.click();
    },
    log: function () { return logLines.join(''); },
    // The program's options from the page's address: ?replay=NAME plays NAME (beside the page,
    // or the file Play replay… chose), ?replay=NAME&fast as fast as it goes; otherwise the
    // session is recorded, in memory, for Save replay.
    commandLine: function () {
      // One word a line: a name cannot bring words of its own.
      if (params.has('replay')) return '--replay\n' + params.get('replay').replace(/[\r\n]/g, ' ') + (params.has('fast') ? '\n--fast' : '');
      return '--record\nsession.qmr';
    },
    told: function (line) {
      told.push(line);
      console.error(line);
      // A replay's verdict, or why it cannot be played, shows on the page.
      var text = line.replace(/^Quillomarsh: /, '');
      if (/^(replay: |cannot replay )/.test(text)) showNote(text);
    },
    saveReplay: function () {
      var at = Module._webRecording(), size = Module._webRecordingSize();
      var link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([HEAPU8.slice(at, at + size)], { type: 'application/octet-stream' }));
      link.download = 'quillomarsh.qmr';
      link.click();
    },
    // Plays a chosen file: the page starts again with it.
    playReplay: async function (file) {
      var bytes = new Uint8Array(await file.arrayBuffer()), text = '';
      for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem(kChosenReplay, JSON.stringify({ name: file.name, bytes: btoa(text) }));
      } catch (error) {
        showNote('cannot replay ' + file.name + ': too large for the page to take (' + error.name + ')');
        return;
      }
      location.search = '?replay=' + encodeURIComponent(file.name) + '&chosen';
    },
    fetchFile: async function (path, maxBytes, bytesOut, sizeOut, detail, detailSize) {
      var response;
      var chosen = params.has('chosen') && path === params.get('replay') ? sessionStorage.getItem(kChosenReplay) : null;
      if (chosen) {
        var held = JSON.parse(chosen), text = atob(held.bytes), data = new Uint8Array(text.length);
        for (var j = 0; j < text.length; j++) data[j] = text.charCodeAt(j);
        response = new Response(data);
      }
      // Only files of the page's own site: a shared link cannot make it fetch from elsewhere.
      if (!response && /^([a-z][a-z0-9+.-]*:|\/\/)/i.test(path)) {
        stringToUTF8('only a file of the page\'s own site can be read', detail, detailSize);
        return -1;
      }
      if (!response) {
        try {
          response = await fetch(path, { cache: 'no-cache' });
        } catch (error) {
          stringToUTF8(String(error), detail, detailSize);
          return -1;
        }
      }
      if (!response.ok) {
        stringToUTF8(response.status === 404 ? 'No such file or directory'
                                              : 'HTTP ' + response.status, detail, detailSize);
        return -1;
      }
      var declared = Number(response.headers.get('Content-Length') || 0);
      if (declared > maxBytes) { HEAP32[sizeOut >> 2] = declared; return -2; }
      var bytes = new Uint8Array(await response.arrayBuffer());
      if (bytes.length > maxBytes) { HEAP32[sizeOut >> 2] = bytes.length; return -2; }
      var at = _malloc(Math.max(bytes.length, 1));
      if (!at) { stringToUTF8('not enough memory to read it', detail, detailSize); return -1; }
      HEAPU8.set(bytes, at);
      HEAP32[bytesOut >> 2] = at;
      HEAP32[sizeOut >> 2] = bytes.length;
      return 0;
    },
    ended: function (code) {
      window.quillomarshExit = code;
      document.documentElement.dataset.exit = String(code);
      if (code === 0) return;
      var last = told.length ? told[told.length - 1] : '';
      if (last.indexOf('another copy is already running') >= 0 || !last)
        showNote('Quillomarsh is already running in another tab or window of this browser.');
      else
        showNote(last.replace(/^Quillomarsh: /, ''));
    },
  };
})();
