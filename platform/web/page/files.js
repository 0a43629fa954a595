// The program's files in the browser's persistent storage (IndexedDB): the
// folder /quorl, the program's current directory, is read in before the
// program starts. Each change is stored by itself, never by making the
// storage a copy of this page's folder, so that another tab of the page
// saving meanwhile loses nothing. A save is stored when the program makes
// sure of its file (fsync, see fsync.js), so storage that refuses it fails
// that save with the program's own message; renames and removals are stored
// right after them.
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

  // Runs change(store) in one transaction; callback(error or null). A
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

  // Stores the file at path as it is now.
  Module.quorlStoreFile = function (path, callback) {
    transact(function (store, fail) {
      IDBFS.loadLocalEntry(path, function (err, entry) {
        if (err) return fail(err);
        IDBFS.storeRemoteEntry(store, path, entry, function (e) { if (e) fail(e); });
      });
    }, callback);
  };

  function told(err) {
    if (err && window.quorlPage) quorlPage.storageFailed();
    if (window.quorlPage) quorlPage.filesChanged();
  }

  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename.apply(FS, arguments);
    from = absolute(from);
    to = absolute(to);
    if (!inside(to)) return;
    transact(function (store, fail) {
      IDBFS.loadLocalEntry(to, function (err, entry) {
        if (err) return fail(err);
        IDBFS.storeRemoteEntry(store, to, entry, function (e) { if (e) fail(e); });
        if (inside(from)) IDBFS.removeRemoteEntry(store, from, function (e) { if (e) fail(e); });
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

  addRunDependency('quorl-files');
  var start = function (err) {
    if (err && window.quorlPage) quorlPage.storageFailed();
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
