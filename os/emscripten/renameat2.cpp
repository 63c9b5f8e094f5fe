// Linux's renameat2 for the browser build, whose libc lacks it: RENAME_NOREPLACE refuses a name
// that is taken. The page's program is the only one on the browser's file system, so nothing can
// take the name between the look and the rename.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) {
  if ((flags & ~static_cast<unsigned int>(RENAME_NOREPLACE)) != 0) {
    errno = EINVAL;
    return -1;
  }
  if ((flags & RENAME_NOREPLACE) != 0) {
    struct stat taken;
    if (fstatat(newdirfd, newpath, &taken, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return -1;
    }
    if (errno != ENOENT) return -1;
  }
  return renameat(olddirfd, oldpath, newdirfd, newpath);
}
