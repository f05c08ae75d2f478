// What identifies one version of a file on disk, for the parsed copies the
// ini and registry files keep (internal).
#ifndef KAVREL_SRC_PLATFORM_FILE_STAMP_H
#define KAVREL_SRC_PLATFORM_FILE_STAMP_H

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace kavrel::detail {

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  mode_t mode = 0;  // permission bits; not part of the identity

  bool SameAs(const FileStamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

inline FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    stamp.mode = st.st_mode & 07777;
  }
  return stamp;
}

}  // namespace kavrel::detail

#endif  // KAVREL_SRC_PLATFORM_FILE_STAMP_H
