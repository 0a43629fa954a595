// The program's files in the browser's persistent storage (IndexedDB): the
// folder /quorl, the program's current directory, is read in before the
// program starts. Each change is stored by itself, never by making the
// storage a copy of this page's folder, so that another tab of the page
// saving meanwhile loses nothing. A file is stored when the program makes
// sure of it (fsync) and when it takes its name (rename), and the program
// waits for both (see fsync.js): storage that refuses them fails the save
// with the program's own message, and a name that the storage did not take
// does not appear. Removals are stored right after them.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var DIR = '/quorl';
  FS.mkdir(DIR);
  FS.mount(IDBFS, {}, DIR);

  // The program names its files relative to the folder.
  function absolute(path) {
    return PATH.normalize(path[0] === '/' ? path : FS.cwd() + '/' + path);
  }
  function inside(path) {
    return path.indexOf(DIR + '/') === 0;
  }

  // Runs change(store, fail) in one transaction; callback(error or null). A
  // browser that refuses the storage may throw instead of failing the
  // transaction: that is a failure too.
  function transact(change, callback) {
    var done = false;
    function finish(err) {
      if (done) return;
      done = true;
      callback(err || null);
    }
    IDBFS.getDB(DIR, function (err, db) {
      if (err) return finish(err);
      try {
        var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        transaction.oncomplete = function () { finish(null); };
        transaction.onerror = function (e) {
          e.preventDefault();
          finish(transaction.error || 'refused');
        };
        transaction.onabort = function () { finish(transaction.error || 'refused'); };
        change(transaction.objectStore(IDBFS.DB_STORE_NAME), finish);
      } catch (e) {
        finish(e);
      }
    });
  }
  function put(store, path, entry, fail) {
    IDBFS.storeRemoteEntry(store, path, entry, function (e) { if (e) fail(e); });
  }

  // Stores the file at path as it is now.
  Module.quorlStoreFile = function (path, callback) {
    IDBFS.loadLocalEntry(path, function (err, entry) {
      if (err) return callback(err);
      transact(function (store, fail) { put(store, path, entry, fail); }, callback);
    });
  };

  // Stores data as the file at path, and only then writes it in the folder;
  // callback(error or null). Nothing changes when the storage refuses it.
  Module.quorlPutFile = function (path, data, callback) {
    var entry = { timestamp: new Date(), mode: 33188 /* a file, rw-r--r-- */, contents: data };
    transact(function (store, fail) { put(store, path, entry, fail); }, function (err) {
      if (!err) {
        try {
          FS.writeFile(path, data);
        } catch (e) {
          err = e;
        }
      }
      if (window.quorlPage) quorlPage.filesChanged();
      callback(err);
    });
  };

  var rename = FS.rename;
  // Whether a rename from one path to the other is stored before it is made
  // (a file that takes a name in the folder); others are made at once.
  Module.quorlRenameWaits = function (from, to) {
    try {
      return inside(absolute(to)) && FS.isFile(FS.stat(from).mode);
    } catch (e) {
      return false;
    }
  };
  // The file at from takes the name to: in the storage first, then in the
  // folder. callback(error or null); a refusal leaves both as they were.
  Module.quorlRename = function (from, to, callback) {
    from = absolute(from);
    to = absolute(to);
    IDBFS.loadLocalEntry(from, function (err, entry) {
      if (err) return callback(err);
      transact(function (store, fail) {
        put(store, to, entry, fail);
        if (inside(from)) IDBFS.removeRemoteEntry(store, from, function (e) { if (e) fail(e); });
      }, function (err) {
        if (!err) {
          try {
            rename.call(FS, from, to);
          } catch (e) {
            err = e;
          }
        }
        if (window.quorlPage) {
          quorlPage.filesChanged();
          if (!err) quorlPage.saved(to.slice(DIR.length + 1));
        }
        callback(err);
      });
    });
  };

  function told(err) {
    if (err && window.quorlPage) quorlPage.storageFailed();
    if (window.quorlPage) quorlPage.filesChanged();
  }

  // Any other rename, and removals: made at once, stored right after.
  FS.rename = function (from, to) {
    rename.apply(FS, arguments);
    from = absolute(from);
    to = absolute(to);
    if (!inside(to) && !inside(from)) return;
    transact(function (store, fail) {
      if (inside(from)) IDBFS.removeRemoteEntry(store, from, function (e) { if (e) fail(e); });
      if (!inside(to)) return;
      IDBFS.loadLocalEntry(to, function (err, entry) {
        if (err) return fail(err);
        put(store, to, entry, fail);
      });
    }, told);
  };
  var unlink = FS.unlink;
  FS.unlink = function (path) {
    unlink.apply(FS, arguments);
    path = absolute(path);
    if (!inside(path)) return;
    transact(function (store, fail) {
      IDBFS.removeRemoteEntry(store, path, function (e) { if (e) fail(e); });
    }, told);
  };

  // Removes the file at path from the storage, and only then from the
  // folder; callback(error or null). Nothing changes when the storage refuses.
  Module.quorlRemoveFile = function (path, callback) {
    transact(function (store, fail) {
      IDBFS.removeRemoteEntry(store, path, function (e) { if (e) fail(e); });
    }, function (err) {
      if (!err) {
        try {
          unlink.call(FS, path);
        } catch (e) {
          err = e;
        }
      }
      if (window.quorlPage) quorlPage.filesChanged();
      callback(err);
    });
  };

  // The examples that the help and the prompts name, where the folder has
  // no file of that name: a saved one of the same name stays.
  function examples() {
    var from = '/examples';
    try {
      FS.readdir(from).forEach(function (name) {
        if (name[0] === '.' || FS.analyzePath(DIR + '/' + name).exists) return;
        FS.writeFile(DIR + '/' + name, FS.readFile(from + '/' + name));
      });
    } catch (e) {}
  }

  addRunDependency('quorl-files');
  var start = function (err) {
    if (err && window.quorlPage) quorlPage.storageFailed();
    examples();
    FS.chdir(DIR);
    removeRunDependency('quorl-files');
    if (window.quorlPage) quorlPage.filesChanged();
  };
  try {
    FS.syncfs(true, start);  // storage to the folder, once
  } catch (e) {
    start(e);
  }
});

// The page's own process id, which names its temporary files (the runtime
// would give every page the same one). Each page holds a Web Lock by that
// id while it is open, so that another can tell that the id's page still
// runs before it removes a temporary file left by it: quorlPidAlive(pid) is
// 1 for a page open at the last look, 0 for one that is not, and -1 where
// it cannot be told (no Web Locks, or the last look is over a minute old;
// each question starts a new look for the next one).
(function () {
  var words = new Uint32Array(1);
  crypto.getRandomValues(words);
  Module.quorlPid = 1 + (words[0] % 2147483646);
  var locks = navigator.locks, PREFIX = 'quorl-pid-';
  var open = null, lookedat = 0, looking = false;
  function look() {
    if (!locks || looking) return;
    looking = true;
    locks.query().then(function (state) {
      open = new Set((state.held || []).map(function (l) { return l.name; }).filter(function (n) {
        return n.indexOf(PREFIX) === 0;
      }).map(function (n) { return Number(n.slice(PREFIX.length)); }));
      lookedat = Date.now();
      looking = false;
    }, function () { looking = false; });
  }
  if (locks) locks.request(PREFIX + Module.quorlPid, function () { look(); return new Promise(function () {}); }).catch(function () {});
  Module.quorlPidAlive = function (pid) {
    var fresh = open && Date.now() - lookedat < 60000;
    look();
    if (!fresh) return -1;
    return open.has(pid) ? 1 : 0;
  };
})();
