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
    fetchFile: async function (path, maxBytes, bytesOut, sizeOut, detail, detailSize) {
      var response;
      var chosen = begun.chosen && path === begun.chosen.name ? begun.chosen.held : null;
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
    ended: function (code) { tellPage({ type: 'ended', code: code }); },
  };
})();
