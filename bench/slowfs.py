#!/usr/bin/python3
"""A file system whose calls are slow, or never answer: for measuring and testing a
program against a mount that stalls.

    slowfs.py MOUNTPOINT SECONDS     every look-up inside waits SECONDS, then answers
    slowfs.py MOUNTPOINT never       every look-up inside waits for good

The root folder itself answers at once (so that the mount can be seen and unmounted);
every name below it is a small regular file, except names ending in "-folder", which
are folders. The file READY is written beside the mount point once it is mounted.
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


def main():
    mountpoint, delay = sys.argv[1], sys.argv[2]
    fs = SlowFS(None if delay == "never" else float(delay))
    fs.ready = os.path.join(os.path.dirname(os.path.abspath(mountpoint)), "READY")
    fusepy.FUSE(fs, mountpoint, foreground=True, nothreads=False)


if __name__ == "__main__":
    main()
