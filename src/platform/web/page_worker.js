// The web kit's side in the game's worker: the canvas (an OffscreenCanvas the page handed over)
// and the frames' pace, the single-copy lock, the page's input as it tells it, sprite and replay
// files, and the log, the recording and what the user is told, passed on to the page
// (page.js). The kit calls these through Quillomarsh.*; the input is written straight into the
// kit's memory.
var Quillomarsh = (function () {
  'use strict';
  var context = null, image = null;
  var input = 0;  // address of the kit's PageInput: pointerX, pointerY, buttons, active, closed
  var told = { pointerX: 0, pointerY: 0, buttons: 0, active: 1, closed: 0 };  // as the page said
  var width = 640, height = 480;
  var changed = null;  // resolves the kit's wait while paused
  var framesShown = 0, pixelsPut = 0;
  // For the benchmark: the worker's busy time of each of the last frames (the program's work
  // between its waits, whichever way it paces), and what is counted towards the frame under way.
  var frameWork = new Float64Array(600), frameCount = 0, resumed = 0, busy = 0, framesCounted = 0;
  var begun = null;  // the page's start message: the canvas, the command line, a chosen replay
  var waitingForPage = false;  // the program's start waits for that message
  var opened = null;  // the file the kit reads: its size, how far it is read, and its bytes

  function tellPage(message, transfer) { postMessage(message, transfer || []); }

  // The page's input into the kit's memory, once the kit has said where.
  function write() {
    if (!input) return;
    HEAP32.set([told.pointerX, told.pointerY, told.buttons, told.active, told.closed], input >> 2);
  }

  // The program waits: the time since it last resumed counts towards the frame under way, which
  // is recorded once the program has counted it made.
  function counted() {
    if (resumed > 0) busy += performance.now() - resumed;
    resumed = 0;
    var made = Module._webFramesMade();
    if (made === framesCounted) return;
    framesCounted = made;
    frameWork[frameCount++ % frameWork.length] = busy;
    busy = 0;
  }

  function notify() {
    if (changed) { var resolve = changed; changed = null; resolve(); }
  }

  // The canvas's pixels as it has them.
  function canvasPixels() {
    return context ? context.getImageData(0, 0, width, height).data : new Uint8ClampedArray(0);
  }

  // The program's back buffer widened to RGBA as the canvas shows it, a row at a time.
  function backBufferRgba() {
    var rgba = new Uint8ClampedArray(width * height * 4);
    for (var y = 0; y < height; y++) {
      var row = Module._webBackBufferRow(y);
      rgba.set(HEAPU8.subarray(row, row + width * 4), y * width * 4);
    }
    return rgba;
  }

  // The last frames' times in milliseconds, oldest first.
  function frameTimes() {
    var n = Math.min(frameCount, frameWork.length), times = [];
    for (var i = frameCount - n; i < frameCount; i++) times.push(frameWork[i % frameWork.length]);
    return times;
  }

  var answers = {
    framesMade: function () { return Module._webFramesMade ? Module._webFramesMade() : 0; },
    framesShown: function () { return framesShown; },
    pixelsPut: function () { return pixelsPut; },
    canvasPixels: canvasPixels,
    backBufferRgba: backBufferRgba,
    frameTimes: frameTimes,
    heapInUse: function () { return Module._webHeapInUse ? Module._webHeapInUse() : 0; },
  };

  // What the page says: it starts the game, tells what the user does, and asks.
  addEventListener('message', function (event) {
    var message = event.data;
    switch (message.type) {
      case 'start':
        begun = message;
        if (waitingForPage) { waitingForPage = false; removeRunDependency('page'); }
        break;
      case 'pointer': told.pointerX = message.x; told.pointerY = message.y; write(); break;
      case 'buttons': told.buttons = message.buttons; write(); break;
      case 'active': told.active = message.active; write(); notify(); break;
      case 'closed': told.closed = 1; write(); notify(); break;
      case 'ask': {
        var answer = Object.prototype.hasOwnProperty.call(answers, message.what) ? answers[message.what]() : null;
        tellPage({ type: 'answer', id: message.id, value: answer });
        break;
      }
    }
  });

  Module.preRun = [function () {
    // The program starts once the page has handed over the canvas and its address's words.
    if (!begun) { waitingForPage = true; addRunDependency('page'); }
  }, function () {
    // ?show-every-frame: frames that repeat the last one are put on the canvas too (to compare).
    if (begun && begun.showEveryFrame) ENV.QUILLOMARSH_SHOW_EVERY_FRAME = '1';
  }];
  Module.print = function (text) { console.log(text); };
  // A fault that stops the program (memory it cannot have, a trap) is told on the page.
  Module.onAbort = function (what) { tellPage({ type: 'stopped', why: String(what) }); };
  Module.printErr = function (text) { console.warn(text); };

  return {
    start: function (inputAddress, w, h) {
      input = inputAddress;
      width = w;
      height = h;
      context = begun.canvas.getContext('2d', { alpha: false });
      image = null;
      write();
      tellPage({ type: 'started' });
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
      if (framesShown++ === 0) tellPage({ type: 'shown' });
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
      counted();
      return new Promise(function (resolve) {
        requestAnimationFrame(function () { resumed = performance.now(); resolve(); });
      });
    },
    sleep: function (milliseconds) {
      counted();
      return new Promise(function (resolve) {
        setTimeout(function () { resumed = performance.now(); resolve(); }, milliseconds);
      });
    },
    waitForChange: function () {
      counted();
      return new Promise(function (resolve) {
        changed = function () { resumed = performance.now(); resolve(); };
      });
    },
    logStart: function () { tellPage({ type: 'log-start' }); },
    logLine: function (line) { tellPage({ type: 'log', line: line }); },
    commandLine: function () { return begun.commandLine; },
    told: function (line) { tellPage({ type: 'told', line: line }); },
    // The recording's blocks go to the page as they are written, for its Save replay.
    recordingStart: function () { tellPage({ type: 'recording-start' }); },
    recording: function (bytes) {
      var copy = bytes.slice();
      tellPage({ type: 'recording', bytes: copy }, [copy.buffer]);
    },
    // Opens a file for the kit: its size first, its bytes read into the kit's memory once, when
    // it asks for them. 0, or -1 with the reason in detail, -2 when nothing has that name.
    openFile: async function (path, sizeOut, detail, detailSize) {
      opened = null;
      var say = function (text, status) { stringToUTF8(text, detail, detailSize); return status; };
      var chosen = begun.chosen && path === begun.chosen.name ? begun.chosen : null;
      if (chosen && chosen.missing) return say(chosen.missing, -1);
      if (chosen) {
        opened = { size: chosen.file.size, at: 0, bytes: null, load: function () { return chosen.file.arrayBuffer(); } };
        HEAPF64[sizeOut >> 3] = opened.size;
        return 0;
      }
      // Only files of the page's own site: a shared link cannot make it fetch from elsewhere.
      // The name is resolved as fetch resolves it (backslashes, spaces and tabs and all), and
      // what it resolves to must be of the page's own origin and scheme.
      var target = null;
      try { target = new URL(path, location.href); } catch (error) { target = null; }
      if (!target || target.origin !== location.origin || target.protocol !== location.protocol)
        return say('only a file of the page\'s own site can be read', -1);
      var response;
      try {
        response = await fetch(target.href, { cache: 'no-cache' });
      } catch (error) {
        return say(String(error), -1);
      }
      if (!response.ok)
        return response.status === 404 ? say('No such file or directory', -2) : say('HTTP ' + response.status, -1);
      // The size the server gives, where it is the body's own: a file over the kit's limit is
      // then never downloaded.
      var length = response.headers.get('Content-Length');
      if (length !== null && !response.headers.get('Content-Encoding')) {
        opened = { size: Number(length), at: 0, bytes: null, load: function () { return response.arrayBuffer(); } };
      } else {
        var bytes = new Uint8Array(await response.arrayBuffer());
        opened = { size: bytes.length, at: 0, bytes: bytes, load: null };
      }
      HEAPF64[sizeOut >> 3] = opened.size;
      return 0;
    },
    readFile: async function (into, count) {
      if (!opened) return 0;
      if (!opened.bytes) {
        try { opened.bytes = new Uint8Array(await opened.load()); } catch (error) { return 0; }
      }
      var n = Math.min(count, opened.bytes.length - opened.at);
      HEAPU8.set(opened.bytes.subarray(opened.at, opened.at + n), into);
      opened.at += n;
      return n;
    },
    closeFile: function () { opened = null; },
    ended: function (code) { tellPage({ type: 'ended', code: code }); },
  };
})();
