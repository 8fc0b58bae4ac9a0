#!/usr/bin/python3
"""A card that lies, for tests: a FUSE file system passing through to a
folder, that either drops every byte written past the first N of the mount
(storing zeros in their place, as a card with a faked size does) or flips
one byte of a named file whenever it is read (as bad cells do). Writes are
answered as done in both cases. With --size the card also says it holds
that many bytes and refuses to grow its files past them (ENOSPC), as a
card of that size does; without a lie it is then an honest card. With
--no-size it keeps every byte but reports no size, as a FUSE file system
without statfs does (Debian 12's fusefat). The kernel is told to keep its cache of a
file between opens, as it does for a card's block device, so only a reader
that goes past the cache meets the lie.

    LyingCard.py FOLDER MOUNTPOINT [--size BYTES | --no-size] [--drop-after N | --flip NAME]

Runs in the foreground until the mount is unmounted (fusermount -u)."""

import argparse
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class LyingCard(Operations):
    def __init__(self, root, drop_after, flip, size, no_size=False):
        self.root = root
        self.no_size = no_size
        self.drop_after = drop_after
        self.flip = flip
        self.written = 0
        self.size = size
        self.used = 0
        for folder, _, names in os.walk(root):
            self.used += sum(os.lstat(os.path.join(folder, name)).st_size for name in names)

    def _full(self, path):
        return os.path.join(self.root, path.lstrip('/'))

    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def getattr(self, path, fi=None):
        st = os.lstat(self._full(path))
        return {key: getattr(st, key) for key in
                ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_atime', 'st_mtime', 'st_ctime')}

    def readdir(self, path, fi):
        return ['.', '..'] + os.listdir(self._full(path))

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def unlink(self, path):
        size = os.lstat(self._full(path)).st_size
        os.unlink(self._full(path))
        self.used -= size

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def utimens(self, path, times=None):
        os.utime(self._full(path), times)

    def statfs(self, path):
        if self.no_size:
            return {'f_bsize': 512, 'f_namemax': 255}
        st = os.statvfs(self._full(path))
        answer = {key: getattr(st, key) for key in
                  ('f_bsize', 'f_frsize', 'f_blocks', 'f_bfree', 'f_bavail', 'f_files', 'f_ffree', 'f_namemax')}
        if self.size is not None:
            free = max(0, self.size - self.used) // 4096
            answer.update(f_bsize=4096, f_frsize=4096, f_blocks=self.size // 4096, f_bfree=free, f_bavail=free)
        return answer

    def open(self, path, fi):
        fi.fh = os.open(self._full(path), fi.flags & ~os.O_CREAT)
        fi.keep_cache = 1
        return 0

    def create(self, path, mode, fi):
        if os.path.exists(self._full(path)):
            self.used -= os.lstat(self._full(path)).st_size
        fi.fh = os.open(self._full(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)
        fi.keep_cache = 1
        return 0

    def truncate(self, path, length, fi=None):
        before = os.fstat(fi.fh).st_size if fi is not None else os.lstat(self._full(path)).st_size
        self.used += length - before
        if fi is not None:
            os.ftruncate(fi.fh, length)
        else:
            os.truncate(self._full(path), length)

    def read(self, path, size, offset, fi):
        data = bytearray(os.pread(fi.fh, size, offset))
        if self.flip is not None and os.path.basename(path) == self.flip and data:
            middle = os.fstat(fi.fh).st_size // 2
            if offset <= middle < offset + len(data):
                data[middle - offset] ^= 0x55
        return bytes(data)

    def write(self, path, data, offset, fi):
        if self.size is not None:
            growth = max(0, offset + len(data) - os.fstat(fi.fh).st_size)
            room = self.size - self.used
            if growth > room:
                data = data[:max(0, len(data) - (growth - room))]
                if not data:
                    raise FuseOSError(errno.ENOSPC)
                growth = room
            self.used += growth
        if self.drop_after is not None:
            kept = max(0, min(len(data), self.drop_after - self.written))
            self.written += len(data)
            data = data[:kept] + bytes(len(data) - kept)
        os.pwrite(fi.fh, data, offset)
        return len(data)

    def flush(self, path, fi):
        return 0

    def fsync(self, path, datasync, fi):
        os.fsync(fi.fh)
        return 0

    def release(self, path, fi):
        os.close(fi.fh)
        return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('mountpoint')
    size = parser.add_mutually_exclusive_group()
    size.add_argument('--size', type=int)
    size.add_argument('--no-size', action='store_true')
    lie = parser.add_mutually_exclusive_group()
    lie.add_argument('--drop-after', type=int)
    lie.add_argument('--flip')
    args = parser.parse_args()
    FUSE(LyingCard(os.path.abspath(args.folder), args.drop_after, args.flip, args.size, args.no_size),
         args.mountpoint,
         foreground=True, nothreads=True, raw_fi=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
