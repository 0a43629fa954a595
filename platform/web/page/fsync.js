// The calls by which the program makes sure of a file in the browser's
// storage wait for the storage (files.js) and fail (EIO) when the browser
// refuses it: fsync stores the file, and a rename that gives a file a name in
// the folder stores it under that name before the name appears. Elsewhere
// they are the runtime's own. (The runtime's fsync stores the whole folder
// and hands back a failure in a form that reads as success; its rename
// stores nothing.)
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$FS'],
  fd_sync: function (fd) {
    var stream = FS.getStream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    if (!stream.node.mount.type.syncfs || !Module.quorlStoreFile) return 0;
    return Asyncify.handleSleep(function (wakeUp) {
      Module.quorlStoreFile(stream.path, function (err) {
        wakeUp(err ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },

  $quorlRename__deps: ['$FS'],
  $quorlRename: function (from, to) {
    // Waking up calls this again with the rename made: only the sleep's
    // result is wanted then.
    if (Asyncify.state !== Asyncify.State.Rewinding) try {
      if (!Module.quorlRenameWaits || !Module.quorlRenameWaits(from, to)) {
        FS.rename(from, to);
        return 0;
      }
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      Module.quorlRename(from, to, function (err) {
        if (!err) return wakeUp(0);
        wakeUp(err instanceof FS.ErrnoError ? -err.errno : -{{{ cDefine('EIO') }}});
      });
    });
  },
  __syscall_rename__deps: ['$quorlRename', '$SYSCALLS'],
  __syscall_rename: function (from, to) {
    return quorlRename(SYSCALLS.getStr(from), SYSCALLS.getStr(to));
  },
  __syscall_renameat__deps: ['$quorlRename', '$SYSCALLS'],
  __syscall_renameat: function (olddirfd, from, newdirfd, to) {
    try {
      from = SYSCALLS.calculateAt(olddirfd, SYSCALLS.getStr(from));
      to = SYSCALLS.calculateAt(newdirfd, SYSCALLS.getStr(to));
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
    return quorlRename(from, to);
  },
});
