#!/usr/bin/python3
"""A file system whose calls are slow, or never answer: for measuring and testing a
program against a mount that stalls.

    slowfs.py MOUNTPOINT SECONDS     every look-up inside waits SECONDS, then answers
    slowfs.py MOUNTPOINT never       every look-up inside waits for good
    slowfs.py MOUNTPOINT mirror FOLDER
                                     the files of FOLDER, answering at once until told
                                     to stall (below)

The root folder itself answers at once (so that the mount can be seen and unmounted).
With SECONDS or never, every name below it is a small regular file, except names ending
in "-folder", which are folders. The file READY is written beside the mount point once
it is mounted.

A mirror stalls while the file STALL beside the mount point says so: "writes" holds
every call that would change something (a file created, opened for writing, written,
renamed, removed, its times or mode set), "all" every call below the root. A call held
goes on once STALL is removed; the files of FOLDER can be looked at directly meanwhile.
"""
import errno
import os
import stat
import sys
import threading
import time

import fusepy


class SlowFS(fusepy.Operations):
    def __init__(self, delay):
        self.delay = delay
        self.now = time.time()

    def _wait(self):
        if self.delay is None:
            threading.Event().wait()
        time.sleep(self.delay)

    def init(self, path):
        with open(self.ready, "w") as f:
            f.write("mounted\n")

    def getattr(self, path, fh=None):
        base = dict(st_uid=os.getuid(), st_gid=os.getgid(), st_atime=self.now,
                    st_mtime=self.now, st_ctime=self.now)
        if path == "/":
            return dict(base, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        self._wait()
        if path.count("/") > 1:
            raise fusepy.FuseOSError(errno.ENOENT)
        if path.endswith("-folder"):
            return dict(base, st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        return dict(base, st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=1)

    def readdir(self, path, fh):
        self._wait()
        return [".", ".."]

    def read(self, path, size, offset, fh):
        self._wait()
        return b"x"[offset:offset + size]


# The calls that change what the folder holds.
CHANGING = {"create", "write", "truncate", "rename", "unlink", "mkdir", "rmdir", "chmod",
            "chown", "utimens", "symlink", "link", "mknod", "setxattr", "removexattr"}


class MirrorFS(fusepy.Operations):
    """The files of a folder, held on command (see STALL above)."""

    def __init__(self, folder, control):
        self.folder = os.path.realpath(folder)
        self.control = control

    def _stall(self):
        try:
            with open(self.control) as f:
                return f.read().strip()
        except OSError:
            return ""

    def _held(self, op, args):
        if op in ("init", "destroy") or (op in ("getattr", "statfs") and args[0] == "/"):
            return False
        stall = self._stall()
        if stall == "all":
            return True
        if stall != "writes":
            return False
        if op == "open":
            return args[1] & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC) != 0
        return op in CHANGING

    def __call__(self, op, *args):
        while self._held(op, args):
            time.sleep(0.05)
        try:
            return super().__call__(op, *args)
        except OSError as e:
            if isinstance(e, fusepy.FuseOSError):
                raise
            raise fusepy.FuseOSError(e.errno or errno.EIO)

    def _real(self, path):
        return os.path.join(self.folder, path.lstrip("/"))

    def init(self, path):
        with open(self.ready, "w") as f:
            f.write("mounted\n")

    def getattr(self, path, fh=None):
        st = os.lstat(self._real(path))
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
            "st_ctime")}

    def access(self, path, amode):
        if not os.access(self._real(path), amode):
            raise fusepy.FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def readlink(self, path):
        return os.readlink(self._real(path))

    def statfs(self, path):
        sv = os.statvfs(self._real(path))
        return {key: getattr(sv, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}

    def open(self, path, flags):
        return os.open(self._real(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._real(path), length)
        else:
            os.ftruncate(fh, length)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def rename(self, old, new):
        os.rename(self._real(old), self._real(new))

    def unlink(self, path):
        os.unlink(self._real(path))

    def mkdir(self, path, mode):
        os.mkdir(self._real(path), mode)

    def rmdir(self, path):
        os.rmdir(self._real(path))

    def chmod(self, path, mode):
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._real(path), times)


def main():
    mountpoint, delay = sys.argv[1], sys.argv[2]
    beside = os.path.dirname(os.path.abspath(mountpoint))
    if delay == "mirror":
        fs = MirrorFS(sys.argv[3], os.path.join(beside, "STALL"))
        fs.ready = os.path.join(beside, "READY")
        fusepy.FUSE(fs, mountpoint, foreground=True, nothreads=False)
        return
    fs = SlowFS(None if delay == "never" else float(delay))
    fs.ready = os.path.join(os.path.dirname(os.path.abspath(mountpoint)), "READY")
    fusepy.FUSE(fs, mountpoint, foreground=True, nothreads=False)


if __name__ == "__main__":
    main()
