// The page around the program: the canvas's size, full screen, sound, the
// pointer's look, the file buttons and the exit screen. quorl.js calls quorlPage.
'use strict';
(function () {
  var canvas = document.getElementById('screen');
  var picture = document.getElementById('picture');
  var cursorbar = document.getElementById('cursor');
  var stage = document.getElementById('stage');
  var statusline = document.getElementById('status');
  var fileslist = document.getElementById('files');
  var context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  var DIR = '/quorl';
  var MAXUPLOAD = 1 << 20;  // far more than any parameter or world file

  function say(text) {
    statusline.textContent = text;
  }

  // What the program does: running (its slowdown and speed), paused, or a
  // text screen (nothing to say then).
  var runline = document.getElementById('run');
  var runkind = 0;
  function status(kind, text) {
    runkind = kind;
    runline.textContent = text;
    runline.hidden = !text;
    document.body.classList.toggle('paused', kind === 2);
  }

  // A short word that a save went through.
  var savedline = document.getElementById('saved'), savedtimer = null;
  function flash(text) {
    savedline.textContent = text;
    savedline.hidden = false;
    clearTimeout(savedtimer);
    savedtimer = setTimeout(function () { savedline.hidden = true; }, 5000);
  }

  // The cycle count at the last world file saved: a world that has run on
  // since is lost by a reload or a closed tab, so those ask first, unless
  // the save is only a few seconds old.
  var GRACEMS = 10000;
  var savedcycles = 0, savedat = -Infinity, ended = false;
  function cycles() {
    return window.Module && Module.calledRun && Module._quorl_cycles ? Module._quorl_cycles() : 0;
  }
  function saved(name) {
    var at = cycles();
    flash('Saved ' + name);
    // Whether it was the world (W) or the parameters (w): as a load would read it.
    setTimeout(function () {
      if (checkupload(name, FS.readFile(DIR + '/' + name)) !== 'world') return;
      savedcycles = Math.max(savedcycles, at);
      savedat = performance.now();
    }, 0);
  }
  function unsaved() {
    return !ended && cycles() > savedcycles && performance.now() - savedat > GRACEMS;
  }
  window.addEventListener('beforeunload', function (e) {
    if (!unsaved()) return;
    e.preventDefault();
    e.returnValue = '';  // what older browsers need to ask
  });

  // The picture fills the room it has, 4:3 whatever the mode: at the largest
  // whole multiple of 640 x 480 device pixels that fits where that fills at
  // least 80% of the width or the height, else at the largest fractional
  // scale (sharp pixels all the same: image-rendering). A few pixels stay
  // free around it for the focus ring.
  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var w = Math.max(0, stage.clientWidth - 8) * ratio, h = Math.max(0, stage.clientHeight - 8) * ratio;
    var k = Math.floor(Math.min(w / 640, h / 480));
    var bw, bh;
    if (k >= 1 && (640 * k >= 0.8 * w || 480 * k >= 0.8 * h)) {
      bw = 640 * k;
      bh = 480 * k;
    } else if (w * 3 <= h * 4) {
      bw = w;
      bh = w * 3 / 4;
    } else {
      bh = h;
      bw = h * 4 / 3;
    }
    canvas.style.width = bw / ratio + 'px';
    canvas.style.height = bh / ratio + 'px';
  }
  window.addEventListener('resize', layout);
  // The bar below may grow or shrink with its messages.
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
  document.addEventListener('fullscreenchange', function () {
    // The bar hides in full screen: a button there keeps no focus.
    if (document.fullscreenElement) canvas.focus();
    layout();
  });
  layout();

  // Sound may start only after a gesture: the first key makes the context.
  var audio = null, oscillator = null, gain = null;
  function tone(hz) {
    if (hz < 0) {
      if (!audio && window.AudioContext) {
        audio = new AudioContext();
        gain = audio.createGain();
        gain.gain.value = 0.08;
        gain.connect(audio.destination);
        if (!oscillator) audio.suspend();
      }
      return;
    }
    if (!audio) return;
    if (hz > 0) {
      if (!oscillator) {
        oscillator = audio.createOscillator();
        oscillator.type = 'square';
        oscillator.connect(gain);
        oscillator.start();
      }
      oscillator.frequency.setValueAtTime(hz, audio.currentTime);
      audio.resume();
    } else if (oscillator) {
      // Silent and suspended, the audio costs nothing while the page idles.
      oscillator.stop();
      oscillator.disconnect();
      oscillator = null;
      audio.suspend();
    }
  }

  // Over the graphics screen the square stands for the pointer.
  function pointer(hide) {
    canvas.classList.toggle('graphics', hide);
  }
  canvas.addEventListener('contextmenu', function (e) {
    e.preventDefault();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function (e) {
        say('Full screen refused: ' + e.message);
      });
    }
  }

  // The w x h picture at address; only the part x, y, cw, ch is new.
  function draw(heap, address, w, h, x, y, cw, ch) {
    if (!window.quorlFirstFrame) window.quorlFirstFrame = performance.now();  // for bench/web-speed.js
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      x = y = 0;
      cw = w;
      ch = h;
    }
    var picture = new ImageData(new Uint8ClampedArray(heap.buffer, address, w * h * 4), w, h);
    context.putImageData(picture, 0, 0, x, y, cw, ch);
  }

  // The cursor at a console cell, in the colour 0xBBGGRR; a colour of -1
  // starts its blink again (it shows while typing); a row below 0 hides it.
  // The page blinks it by itself: a waiting program sleeps on.
  function cursor(row, col, bgr) {
    if (row < 0) {
      cursorbar.hidden = true;
      clearInterval(blinking);
      return;
    }
    if (bgr >= 0) {
      cursorbar.style.left = col * 100 / 80 + '%';
      cursorbar.style.top = (row * 16 + 14) * 100 / 400 + '%';
      cursorbar.style.background = 'rgb(' + (bgr & 255) + ',' + ((bgr >> 8) & 255) + ',' + ((bgr >> 16) & 255) + ')';
    }
    cursorbar.hidden = false;
    cursorbar.classList.remove('off');
    clearInterval(blinking);
    // Each blink is a frame for the browser to draw: after a while without
    // a key the cursor stays on, and a waiting page draws nothing.
    var blinks = 0;
    blinking = setInterval(function () {
      if (++blinks > BLINKS) {
        cursorbar.classList.remove('off');
        clearInterval(blinking);
        return;
      }
      cursorbar.classList.toggle('off');
    }, 500);
  }
  var blinking = null, BLINKS = 20;  // 10 s

  function savedfiles() {
    var names = [];
    try {
      FS.readdir(DIR).forEach(function (name) {
        if (name[0] === '.') return;  // "." and "..", and a save's temporary file
        if (FS.isFile(FS.stat(DIR + '/' + name).mode)) names.push(name);
      });
    } catch (e) {}
    return names.sort();
  }

  function filesChanged() {
    var chosen = fileslist.value;
    var names = savedfiles();
    fileslist.textContent = '';
    names.forEach(function (name) {
      var option = document.createElement('option');
      option.value = option.textContent = name;
      fileslist.appendChild(option);
    });
    if (names.indexOf(chosen) >= 0) fileslist.value = chosen;
    document.getElementById('download').disabled = names.length === 0;
    document.getElementById('delete').disabled = names.length === 0;
  }

  // Deleting a saved file, once the user says so; the storage first.
  var removedialog = document.getElementById('remove');
  function remove(name) {
    if (!name) return;
    document.getElementById('removetext').textContent =
      'Delete ' + name + ' from the page\'s files? This cannot be undone (Download keeps a copy).';
    removedialog.returnValue = '';
    removedialog.onclose = function () {
      removedialog.onclose = null;
      if (removedialog.returnValue !== 'delete') return;
      Module.quorlRemoveFile(DIR + '/' + name, function (err) {
        say(err ? 'Not deleted: the browser refuses to change its storage.' : 'Deleted ' + name + '.');
      });
    };
    removedialog.showModal();
  }

  function download() {
    var name = fileslist.value;
    if (!name) return;
    var data;
    try {
      data = FS.readFile(DIR + '/' + name);
    } catch (e) {
      say('Cannot read ' + name + '.');
      return;
    }
    var url = URL.createObjectURL(new Blob([data], { type: 'text/plain' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }

  // An uploaded file keeps its own name, which must be a plain one the
  // program's prompt can take, and must be a file the program can load: it
  // is read through in a folder of its own first. A name already saved is
  // replaced, or kept beside the new one, only when the user says so.
  var NAMEPATTERN = /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/;
  function upload(file) {
    var name = file.name;
    if (!NAMEPATTERN.test(name)) {
      say('Not uploaded: a file name of letters, digits, ".", "_" and "-" (at most 64) is needed.');
      return;
    }
    if (file.size > MAXUPLOAD) {
      say('Not uploaded: ' + name + ' is larger than 1 MB.');
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      var data = new Uint8Array(buffer);
      var kind = checkupload(name, data);
      if (kind[0] === '!') {
        say('Not uploaded: ' + name + ' is no parameter or world file QUORL can load: ' + kind.slice(1));
        return;
      }
      if (savedfiles().indexOf(name) < 0) return store(name, data, kind);
      ask(name, function (answer) {
        if (answer === 'replace') store(name, data, kind);
        else if (answer === 'both') store(freename(name), data, kind);
        else say('Not uploaded: ' + name + ' is kept as it was.');
      });
    }, function () {
      say('Not uploaded: ' + name + ' could not be read.');
    });
  }

  // "world" or "parameters", else "!" and why the program could not load it.
  function checkupload(name, data) {
    var folder = '/upload', path = folder + '/' + name;
    try {
      FS.mkdir(folder);
    } catch (e) {}
    try {
      FS.writeFile(path, data);
      // (Called directly: the program sleeps meanwhile, and ccall would wait for it.)
      var size = Module.lengthBytesUTF8(path) + 1, at = Module._malloc(size), answer;
      Module.stringToUTF8(path, at, size);
      try {
        answer = Module.UTF8ToString(Module._quorl_checkupload(at));
      } finally {
        Module._free(at);
      }
      // The program's message names the file by its path here.
      return answer.split(path + ': ').join('').split(path).join(name);
    } catch (e) {
      return '!it could not be read (' + e + ').';
    } finally {
      try {
        FS.unlink(path);
      } catch (e) {}
    }
  }

  // NAME-2.EXT, NAME-3.EXT, ...: the first not saved, within the name's limit.
  function freename(name) {
    var dot = name.lastIndexOf('.');
    var stem = dot > 0 ? name.slice(0, dot) : name, ext = dot > 0 ? name.slice(dot) : '';
    var taken = savedfiles();
    for (var n = 2;; ++n) {
      var tail = '-' + n + ext;
      var candidate = stem.slice(0, 64 - tail.length) + tail;
      if (taken.indexOf(candidate) < 0 && NAMEPATTERN.test(candidate)) return candidate;
    }
  }

  var replacedialog = document.getElementById('replace');
  function ask(name, then) {
    document.getElementById('replacetext').textContent =
      name + ' is already saved here. Replace it with the uploaded file, or keep both (the new one as ' +
      freename(name) + ')?';
    replacedialog.returnValue = '';
    replacedialog.onclose = function () {
      replacedialog.onclose = null;
      then(replacedialog.returnValue);  // the focus goes back where it was
    };
    replacedialog.showModal();
  }

  function store(name, data, kind) {
    Module.quorlPutFile(DIR + '/' + name, data, function (err) {
      if (err) {
        say('Not uploaded: the browser refuses to store ' + name + '.');
        return;
      }
      filesChanged();
      fileslist.value = name;
      say('Uploaded ' + name + ' (' + (kind === 'world' ? 'a world file' : 'a parameter file') + '): load it with ' +
          (kind === 'world' ? 'R' : 'r') + ' and its name.');
    });
  }

  var uploadfile = document.getElementById('uploadfile');
  var uploadclick = null;
  document.getElementById('upload').addEventListener('click', function (e) {
    uploadclick = e;
    uploadfile.value = '';
    uploadfile.click();
  });
  uploadfile.addEventListener('change', function () {
    if (uploadfile.files.length) upload(uploadfile.files[0]);
    backtopicture(uploadclick);
  });
  document.getElementById('download').addEventListener('click', function (e) {
    download();
    backtopicture(e);
  });
  document.getElementById('delete').addEventListener('click', function () {
    remove(fileslist.value);
  });
  document.getElementById('full').addEventListener('click', function (e) {
    toggleFullscreen();
    backtopicture(e);
  });
  document.getElementById('again').addEventListener('click', function () {
    location.href = location.pathname;  // a fresh start, without any test settings
  });
  // Keys are the program's while the picture has the focus; a button or the
  // list used from the keyboard keeps it, one clicked hands it back.
  function backtopicture(e) {
    if (!e || e.detail > 0) canvas.focus();
  }
  canvas.addEventListener('keydown', function () { lasttouch = false; });
  canvas.addEventListener('mousedown', function () { lasttouch = false; });
  stage.addEventListener('mousedown', function (e) {
    if (e.target === stage) canvas.focus();
  });

  // The exit text's longest line fits the width, at 8 to 16 pixels.
  function fitexit() {
    var exittext = document.getElementById('exittext');
    var longest = Math.max.apply(null, exittext.textContent.split('\n').map(function (l) { return l.length; }));
    var room = document.getElementById('exit').clientWidth - 24;
    exittext.style.fontSize = Math.max(8, Math.min(16, Math.floor(room / (Math.max(longest, 1) * 0.62)))) + 'px';
  }
  window.addEventListener('resize', function () {
    if (!document.getElementById('exit').hidden) fitexit();
  });

  function finished(text) {
    ended = true;
    status(0, '');
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    picture.hidden = true;
    // Its "README.md" is a link to the README beside the page.
    var exittext = document.getElementById('exittext');
    exittext.textContent = '';
    text.split('README.md').forEach(function (part, i) {
      if (i > 0) {
        var a = document.createElement('a');
        a.href = 'README.html';
        a.target = '_blank';
        a.rel = 'noopener';
        a.textContent = 'README.md';
        exittext.appendChild(a);
      }
      exittext.appendChild(document.createTextNode(part));
    });
    document.getElementById('exit').hidden = false;
    fitexit();
    document.getElementById('again').focus();
    document.title = 'QUORL';
  }

  // --- touch ---------------------------------------------------------------
  // A tap is ENTER on a text screen. In pause mode the square goes under the
  // finger and follows it; a tap there is the left button (reward), a long
  // press the right one (punish), a tap of two fingers both (go on).
  var LONGPRESS = 500, PRESSMS = 250, SLOP = 10;
  var lasttouch = false;  // the last input came by touch
  var gesture = null;
  function program(name) {
    return window.Module && Module.calledRun && Module['_quorl_' + name];
  }
  function sendkey(code) {
    tone(-1);
    if (program('key')) Module._quorl_key(code);
  }
  function press(bits) {
    if (!program('buttons')) return;
    Module._quorl_buttons(bits);
    // Held long enough for the program's check of a press, then let go.
    setTimeout(function () { Module._quorl_buttons(0); }, PRESSMS);
  }
  function touchmode() {
    return program('touchmode') ? Module._quorl_touchmode() : -1;  // 0 text, 1 running, 2 pause
  }
  function squareto(touch) {
    var r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    Module._quorl_touchat((touch.clientX - r.left) * canvas.width / r.width,
                          (touch.clientY - r.top) * canvas.height / r.height);
  }
  canvas.addEventListener('touchstart', function (e) {
    e.preventDefault();  // no mouse events, no zoom, no menu
    lasttouch = true;
    showkeybar();
    tone(-1);
    if (gesture) {
      gesture.fingers = Math.max(gesture.fingers, e.touches.length);
      clearTimeout(gesture.timer);
      return;
    }
    var t = e.changedTouches[0];
    gesture = { x: t.clientX, y: t.clientY, fingers: e.touches.length, moved: false, done: false, timer: null };
    if (touchmode() !== 2) return;
    squareto(t);
    gesture.timer = setTimeout(function () {
      if (gesture && gesture.fingers === 1 && !gesture.moved && touchmode() === 2) {
        gesture.done = true;
        press(2);
      }
    }, LONGPRESS);
  }, { passive: false });
  canvas.addEventListener('touchmove', function (e) {
    e.preventDefault();
    if (!gesture || gesture.fingers > 1) return;
    var t = e.changedTouches[0];
    if (!gesture.moved && Math.hypot(t.clientX - gesture.x, t.clientY - gesture.y) < SLOP) return;
    gesture.moved = true;
    clearTimeout(gesture.timer);
    if (touchmode() === 2) squareto(t);
  }, { passive: false });
  function touchend(e) {
    e.preventDefault();
    if (!gesture || e.touches.length > 0) return;
    var g = gesture;
    gesture = null;
    clearTimeout(g.timer);
    if (e.type === 'touchcancel' || g.done || g.moved) return;
    var mode = touchmode();
    if (mode === 0) sendkey(13);
    else if (mode === 2) press(g.fingers > 1 ? 3 : 1);
  }
  canvas.addEventListener('touchend', touchend, { passive: false });
  canvas.addEventListener('touchcancel', touchend, { passive: false });

  // The key bar under the picture, for a screen without keys: shown on a
  // touch screen, and once a finger touches the picture.
  var keybar = document.getElementById('keybar');
  function showkeybar() {
    if (!keybar.hidden) return;
    keybar.hidden = false;
    layout();
  }
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showkeybar();
  // Every command key, for the sheet: key, code, what it does.
  var COMMANDS = [
    ['ENTER', 13, 'go on, leave a screen'], ['SPACE', 32, 'pause'], ['q', 113, 'quit'], ['ESC', 27, 'quit'],
    ['h', 104, 'help'], ['H', 72, 'about QUORL'], ['y', 121, 'parameter panel'], ['z', 122, 'redraw'],
    [',', 44, 'slower'], ['.', 46, 'faster'],
    ['r', 114, 'load parameters'], ['w', 119, 'save parameters'], ['R', 82, 'load a world'], ['W', 87, 'save the world'],
    ['!', 33, 'colony 1 breeding'], ['@', 64, 'colony 2 breeding'], ['#', 35, 'colony 3 breeding'],
    ['$', 36, 'colony 4 breeding'], ['%', 37, 'colony 5 breeding'], ['^', 94, 'colony 6 breeding'],
    ['A', 65, 'prey value +1'], ['a', 97, 'prey value -1'], ['B', 66, 'predator value +1'], ['b', 98, 'predator value -1'],
    ['C', 67, 'food value +1'], ['c', 99, 'food value -1'], ['D', 68, 'crap value +1'], ['d', 100, 'crap value -1'],
    ['E', 69, 'wall value +1'], ['e', 101, 'wall value -1'], ['f', 102, 'colour mode'], ['g', 103, 'game type'],
    ['i', 105, 'line trails'], ['I', 73, 'thick lines'], ['j', 106, 'add food'], ['J', 74, 'no food'],
    ['k', 107, 'maze'], ['K', 75, 'reset ants'], ['l', 108, 'shorter trails'], ['L', 76, 'longer trails'],
    ['m', 109, 'fewer ants'], ['M', 77, 'more ants'], ['n', 110, 'fewer colonies'], ['N', 78, 'more colonies'],
    ['p', 112, 'scramble palette'], ['P', 80, 'standard palette'], ['s', 115, 'screen wrap'], ['t', 116, 'body lines'],
    ['T', 84, 'erase trails'], ['u', 117, 'breed more often'], ['U', 85, 'breed less often'],
    ['v', 118, 'fewer states'], ['V', 86, 'more states'], ['x', 120, 'mutate'], ['X', 88, 'new ants'],
  ];
  for (var d = 0; d <= 9; ++d) COMMANDS.push([String(d), 48 + d, 'direction set ' + d]);
  var sheet = document.getElementById('sheet'), sheetkeys = document.getElementById('sheetkeys');
  COMMANDS.forEach(function (c) {
    var b = document.createElement('button');
    b.type = 'button';
    b.dataset.key = c[1];
    b.innerHTML = '<kbd></kbd> <span></span>';
    b.firstChild.textContent = c[0];
    b.lastChild.textContent = c[2];
    sheetkeys.appendChild(b);
  });
  // The file prompts' keys: the keyboard is asked for within the tap
  // itself, which is where a phone agrees to show it.
  var PROMPTKEYS = [114, 119, 82, 87];
  function keybutton(e) {
    var b = e.target.closest('button[data-key], button[data-buttons]');
    if (!b) return;
    if (b.dataset.buttons) {
      press(Number(b.dataset.buttons));
    } else {
      var code = Number(b.dataset.key);
      if (lasttouch && PROMPTKEYS.indexOf(code) >= 0) softkeyboard(true);
      sendkey(code);
    }
    if (sheet.open) sheet.close();
    if (document.activeElement !== softkeys) backtopicture(e);
  }
  keybar.addEventListener('click', keybutton);
  sheetkeys.addEventListener('click', keybutton);
  keybar.addEventListener('pointerdown', function (e) { lasttouch = e.pointerType === 'touch'; });
  sheetkeys.addEventListener('pointerdown', function (e) { lasttouch = e.pointerType === 'touch'; });
  document.getElementById('allkeys').addEventListener('click', function () { sheet.showModal(); });

  // The soft keyboard: a hidden input has the focus while a file prompt
  // shows (and its keys go to the program), never otherwise.
  var softkeys = document.getElementById('softkeys');
  var SENTINEL = '_';  // what a backspace deletes, so that it is seen
  var prompttimer = null, promptshown = false;
  function softkeyboard(on) {
    clearTimeout(prompttimer);
    if (on) {
      softkeys.value = SENTINEL;
      softkeys.focus();
      // A key that opened no prompt: the keyboard goes again.
      prompttimer = setTimeout(function () { if (!promptshown) softkeyboard(false); }, 1500);
    } else if (document.activeElement === softkeys) {
      softkeys.blur();
      canvas.focus();
    }
  }
  function prompt(shown) {
    promptshown = shown;
    if (shown && lasttouch) softkeyboard(true);
    else if (!shown) softkeyboard(false);
  }
  softkeys.addEventListener('keydown', function (e) {
    var code = { Enter: 13, Backspace: 8, Escape: 27 }[e.key];
    if (code === undefined) return;  // characters come as input
    e.preventDefault();
    sendkey(code);
  });
  softkeys.addEventListener('input', function () {
    var v = softkeys.value;
    if (v.length < SENTINEL.length) {
      sendkey(8);
    } else {
      for (var i = SENTINEL.length; i < v.length; ++i) {
        var c = v.charCodeAt(i);
        if (c >= 32 && c < 127) sendkey(c);
      }
    }
    softkeys.value = SENTINEL;
  });

  // --- share -----------------------------------------------------------------
  // A link to this page that starts from the settings the world runs with
  // now (those that differ from a start's, and the seed), in its fragment.
  var sharelink = document.getElementById('sharelink');
  function share(e) {
    if (!program('sharesettings')) return;
    var fragment = Module.UTF8ToString(Module._quorl_sharesettings());
    var link = location.origin + location.pathname + '#' + fragment;
    sharelink.href = link;
    sharelink.textContent = link;
    sharelink.hidden = false;
    var copied = function () { say('Link copied: it starts QUORL from these settings.'); };
    var shown = function () { say('Copy this link: it starts QUORL from these settings.'); };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(link).then(copied, shown);
    else shown();
    backtopicture(e);
  }
  document.getElementById('share').addEventListener('click', share);
  // Another link's settings typed into the address: a start from them.
  window.addEventListener('hashchange', function () {
    location.reload();
  });

  // Kept for use without a network (sw.js), where the browser allows it.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }

  window.quorlPage = {
    draw: draw,
    cursor: cursor,
    tone: tone,
    pointer: pointer,
    toggleFullscreen: toggleFullscreen,
    canvasSize: function () { return canvas.getBoundingClientRect(); },
    finished: finished,
    // An exception the program does not handle: what it printed, and what stopped it.
    stopped: function (what, text) {
      finished(text);
      say('QUORL stopped: ' + what);
    },
    refused: function (why) { say('Test settings refused: ' + why); },
    linkRefused: function (why) {
      var note = document.getElementById('linknote');
      note.textContent = 'The link\'s settings are refused: ' + why + '. QUORL starts from its defaults.';
      note.hidden = false;
    },
    scriptEnded: function () {
      say('Test script played: the keys and the mouse are yours from here (quorl-headless would quit).');
    },
    storageFailed: function () {
      say('The browser refuses to store files here: saves fail until it allows them.');
    },
    filesChanged: filesChanged,
    status: status,
    saved: saved,
    prompt: prompt,
  };

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onAbort: function (what) {
      say('QUORL stopped: ' + what);
    },
    onRuntimeInitialized: function () {
      document.getElementById('loading').hidden = true;
      canvas.focus();
    },
  };
})();
