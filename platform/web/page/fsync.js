// fsync on a file in the browser's storage waits until the storage has taken
// that file, and fails (EIO) when the browser refuses it; elsewhere it has
// nothing to do. (The runtime's own version stores the whole folder and
// hands back a failure in a form that reads as success.)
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
});
