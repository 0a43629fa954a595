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
    blinking = setInterval(function () {
      cursorbar.classList.toggle('off');
    }, 500);
  }
  var blinking = null;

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
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    picture.hidden = true;
    // Its "README.md" is a link to the README beside the page.
    var exittext = document.getElementById('exittext');
    exittext.textContent = '';
    text.split('README.md').forEach(function (part, i) {
      if (i > 0) {
        var a = document.createElement('a');
        a.href = 'README.txt';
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

  window.quorlPage = {
    draw: draw,
    cursor: cursor,
    tone: tone,
    pointer: pointer,
    toggleFullscreen: toggleFullscreen,
    canvasSize: function () { return canvas.getBoundingClientRect(); },
    finished: finished,
    refused: function (why) { say('Test settings refused: ' + why); },
    scriptEnded: function () {
      say('Test script played: the keys and the mouse are yours from here (quorl-headless would quit).');
    },
    storageFailed: function () {
      say('The browser refuses to store files here: saves fail until it allows them.');
    },
    filesChanged: filesChanged,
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
