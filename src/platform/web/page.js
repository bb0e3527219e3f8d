// The page's main thread: its controls, the canvas's place and scale, pointer, touch and focus,
// the screen's wake lock, the log, the replay buttons and files, and the note that says why the
// game stopped. The game runs in a worker (page_worker.js and the program) that draws onto the
// canvas itself, as an OffscreenCanvas; this side only tells it what the user does and keeps
// what it writes.
var Quillomarsh = (function () {
  'use strict';
  var canvas = document.getElementById('screen');
  var width = canvas.width, height = canvas.height;  // the canvas's pixels, the screen's
  var worker = null;
  var logLines = [];
  var recording = [];  // the session's recording as the program wrote it, block by block
  var touches = new Map();  // touch pointers held on the canvas
  var pointerX = 0, pointerY = 0, mouseButtons = 0, sentButtons = 0;
  var mouseOnCanvas = false;  // a press began on the canvas and some button is still down
  var wakeLock = null, wakeLockWanted = false;
  var told = [];  // what the program told its user, for the page's note
  var asked = new Map(), lastAsked = 0;  // questions to the worker awaiting its answer, by number
  // A replay chosen with Play replay… is handed to the page it reloads into through IndexedDB,
  // which takes a long session's whole file (the tab's session storage took some 3.75 MiB),
  // under a name the tab's session storage keeps under this one.
  var kChosenReplay = 'quillomarsh-chosen-replay';
  var params = new URLSearchParams(location.search);

  // The store of the file chosen with Play replay… (one at a time): `use` makes the request,
  // whose result the promise gives.
  function chosenFiles(mode, use) {
    return new Promise(function (resolve, reject) {
      var request = indexedDB.open('quillomarsh', 1);
      request.onupgradeneeded = function () { request.result.createObjectStore('chosen'); };
      request.onerror = function () { reject(request.error); };
      request.onsuccess = function () {
        var db = request.result, transaction = db.transaction('chosen', mode);
        var made = use(transaction.objectStore('chosen'));
        transaction.oncomplete = function () { db.close(); resolve(made.result); };
        transaction.onerror = transaction.onabort = function () { db.close(); reject(transaction.error); };
      };
    });
  }

  // The file Play replay… chose, for the game to read as the one named in the address: its name
  // and the file itself, or why the page no longer has it.
  async function chosenReplay() {
    if (!params.has('chosen') || !params.has('replay')) return null;
    var name = params.get('replay'), key = sessionStorage.getItem(kChosenReplay);
    try {
      var file = key ? await chosenFiles('readonly', function (store) { return store.get(key); }) : null;
      return file ? { name: name, file: file }
        : { name: name, missing: 'the page no longer keeps the file chosen: choose it again with Play replay…' };
    } catch (error) {
      return { name: name, missing: 'the page cannot reach the file chosen (' + (error && error.name || error) + ')' };
    }
  }

  function showNote(text) {
    var note = document.getElementById('note');
    note.textContent = text;
    note.hidden = false;
  }

  function tell(message) {
    if (worker) worker.postMessage(message);
  }

  // A question to the worker (the frames it made, its pixels...): a promise of its answer.
  function ask(what) {
    var id = ++lastAsked;
    return new Promise(function (resolve) {
      asked.set(id, resolve);
      tell({ type: 'ask', id: id, what: what });
    });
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

  // Window pixels to screen pixels, rounded down and not clamped to the canvas; told to the game
  // only when they change.
  function place(event) {
    var box = canvas.getBoundingClientRect();
    var x = Math.floor((event.clientX - box.left) * width / box.width);
    var y = Math.floor((event.clientY - box.top) * height / box.height);
    if (x === pointerX && y === pointerY) return;
    pointerX = x;
    pointerY = y;
    tell({ type: 'pointer', x: x, y: y });
  }

  function touchButtons() {
    return touches.size >= 2 ? 2 : touches.size === 1 ? 1 : 0;
  }

  function updateButtons() {
    var buttons = mouseButtons | touchButtons();
    if (buttons === sentButtons) return;
    sentButtons = buttons;
    tell({ type: 'buttons', buttons: buttons });
  }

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

  // Once the game has its window: the pointer, touches and focus go to it.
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
      tell({ type: 'active', active: active ? 1 : 0 });
      keepAwake(active);
    };
    document.addEventListener('visibilitychange', activity);
    window.addEventListener('focus', activity);
    window.addEventListener('blur', activity);
    window.addEventListener('pagehide', function () { tell({ type: 'closed' }); });
    window.addEventListener('resize', fit);
    activity();
  }

  // Kept for use offline and installable as an app, where the page is served securely: once the
  // first frame is shown, when the game has fetched what it needs and the service worker finds it
  // in the browser's cache.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.log('[Log.txt] no offline copy: ' + error);
    });
  }

  function stopped(why) {
    console.error('Quillomarsh stopped: ' + why);
    showNote('Quillomarsh stopped: ' + why);
  }

  function ended(code) {
    window.quillomarshExit = code;
    document.documentElement.dataset.exit = String(code);
    if (code === 0) return;
    var last = told.length ? told[told.length - 1] : '';
    if (last.indexOf('another copy is already running') >= 0 || !last)
      showNote('Quillomarsh is already running in another tab or window of this browser.');
    else
      showNote(last.replace(/^Quillomarsh: /, ''));
  }

  // What the worker says: the log's and the recording's lines, what the user is told, the end,
  // and answers.
  function heard(event) {
    var message = event.data;
    switch (message.type) {
      case 'started': listen(); fit(); break;
      case 'shown': keepOffline(); break;
      case 'log-start': logLines = []; break;
      case 'log':
        logLines.push(message.line);
        console.log('[Log.txt] ' + message.line.replace(/\n$/, ''));
        break;
      case 'told': {
        told.push(message.line);
        console.error(message.line);
        // A replay's verdict, or why it cannot be played, shows on the page.
        var text = message.line.replace(/^Quillomarsh: /, '');
        if (/^(replay: |cannot replay )/.test(text)) showNote(text);
        break;
      }
      case 'recording-start': recording = []; break;
      case 'recording': recording.push(message.bytes); break;
      case 'ended': ended(message.code); break;
      case 'stopped': stopped(message.why); break;
      case 'answer': {
        var resolve = asked.get(message.id);
        asked.delete(message.id);
        if (resolve) resolve(message.value);
        break;
      }
    }
  }

  // The program's options from the page's address: ?replay=NAME plays NAME (beside the page,
  // or the file Play replay… chose), ?replay=NAME&fast as fast as it goes; otherwise the
  // session is recorded, in memory, for Save replay.
  function commandLine() {
    // One word a line: a name cannot bring words of its own.
    if (params.has('replay')) return '--replay\n' + params.get('replay').replace(/[\r\n]/g, ' ') + (params.has('fast') ? '\n--fast' : '');
    return '--record\nsession.qmr';
  }

  // A WebAssembly module of one function using a 128-bit vector: valid where the browser has them.
  var kVectorModule = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
                                      65, 0, 253, 15, 253, 98, 11]);

  // Starts the game in its worker, handing it the canvas to draw on. A browser without an
  // OffscreenCanvas or WebAssembly's vectors is told so on the page, and a game that stops
  // on a fault says why there.
  async function start() {
    if (!canvas.transferControlToOffscreen || typeof Worker !== 'function' || typeof WebAssembly !== 'object' ||
        !WebAssembly.validate(kVectorModule)) {
      showNote('Quillomarsh needs a newer browser: Chrome or Edge 91, Firefox 105 or Safari 16.4, or later.');
      return;
    }
    worker = new Worker('game.js');
    worker.addEventListener('message', heard);
    worker.addEventListener('error', function (error) {
      error.preventDefault();
      stopped(error.message || 'its worker could not start');
    });
    var offscreen = canvas.transferControlToOffscreen();
    var chosen = await chosenReplay();  // a File goes to the worker without a copy of its bytes
    worker.postMessage({
      type: 'start', canvas: offscreen, commandLine: commandLine(),
      showEveryFrame: params.has('show-every-frame'), chosen: chosen,
    }, [offscreen]);
  }

  document.getElementById('save-log').addEventListener('click', function () {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(logLines, { type: 'text/plain' }));
    link.download = 'Log.txt';
    link.click();
  });
  document.getElementById('save-replay').addEventListener('click', function () {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(recording, { type: 'application/octet-stream' }));
    link.download = 'quillomarsh.qmr';
    link.click();
  });
  var replayFile = document.getElementById('replay-file');
  document.getElementById('play-replay').addEventListener('click', function () { replayFile.click(); });
  // Plays a chosen file: the page starts again with it, handed over in IndexedDB.
  replayFile.addEventListener('change', async function () {
    if (!replayFile.files.length) return;
    var file = replayFile.files[0];
    var key = Date.now() + '-' + Math.random().toString(36).slice(2);
    try {
      await chosenFiles('readwrite', function (store) { store.clear(); return store.put(file, key); });
      sessionStorage.setItem(kChosenReplay, key);
    } catch (error) {
      showNote('cannot replay ' + file.name + ': the page could not keep it (' + (error && error.name || error) + ')');
      return;
    }
    location.search = '?replay=' + encodeURIComponent(file.name) + '&chosen';
  });
  start();

  // For the page's tests and benchmarks: the log so far, and what the game's worker answers.
  return {
    log: function () { return logLines.join(''); },
    // Frames the program has made so far, and of them those put on the canvas: a frame that
    // repeats the last one shown is not put again.
    framesMade: function () { return ask('framesMade'); },
    framesShown: function () { return ask('framesShown'); },
    // Pixels put on the canvas so far.
    pixelsPut: function () { return ask('pixelsPut'); },
    // The canvas's pixels as RGBA, and the program's back buffer widened to RGBA as the canvas
    // shows it.
    canvasPixels: function () { return ask('canvasPixels'); },
    backBufferRgba: function () { return ask('backBufferRgba'); },
    // The buttons told to the game now (1 left, 2 right, 4 middle).
    heldButtons: function () { return sentButtons; },
    // The last frames' times in the worker in milliseconds (game, conversion and drawing),
    // oldest first, and the bytes the program has allocated.
    frameTimes: function () { return ask('frameTimes'); },
    heapInUse: function () { return ask('heapInUse'); },
  };
})();
