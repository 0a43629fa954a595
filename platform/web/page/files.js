// The program's files in the browser's persistent storage (IndexedDB): the
// folder /quorl, the program's current directory, is read in before the
// program starts. A save is stored when the program makes sure of its file
// (fsync), so storage that refuses it fails that save with the program's own
// message; renames and removals are stored right after.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var DIR = '/quorl';
  FS.mkdir(DIR);
  FS.mount(IDBFS, {}, DIR);

  // A browser that refuses the storage outright throws instead of calling
  // back; either way the save fails and nothing is lost.
  var syncfs = IDBFS.syncfs;
  IDBFS.syncfs = function (mount, populate, callback) {
    try {
      syncfs(mount, populate, callback);
    } catch (e) {
      callback(e);
    }
  };

  var syncing = false, again = false;
  function store() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err && window.quorlPage) quorlPage.storageFailed();
      if (again) {
        again = false;
        store();
      } else if (window.quorlPage) {
        quorlPage.filesChanged();
      }
    });
  }
  Module.quorlStore = store;
  function inside(path) {
    return typeof path === 'string' && (path === DIR || path.indexOf(DIR + '/') === 0 || path[0] !== '/');
  }
  ['rename', 'unlink'].forEach(function (name) {
    var op = FS[name];
    FS[name] = function (path) {
      var result = op.apply(FS, arguments);
      if (inside(path)) store();
      return result;
    };
  });

  addRunDependency('quorl-files');
  FS.syncfs(true, function (err) {
    if (err && window.quorlPage) quorlPage.storageFailed();
    FS.chdir(DIR);
    removeRunDependency('quorl-files');
    if (window.quorlPage) quorlPage.filesChanged();
  });
});
