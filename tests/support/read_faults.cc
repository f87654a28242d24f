// SPDX-License-Identifier: MIT
// A library the tests preload into the program (LD_PRELOAD) to make reads,
// writes, opens, lookups, directory listings and memory fail as a failing
// disk or a full memory does:
//
//   QUORVEL_FAIL_READ=NAME:N     reads of a file whose name (last path
//                                component) is NAME succeed N times; the
//                                next one fails with EIO
//   QUORVEL_FAIL_READDIR=NAME:N  a listing of a directory named NAME gives
//                                N entries; the next readdir gives nothing
//                                with errno EIO
//   QUORVEL_FAIL_WRITE=NAME:N    writes (write, pwrite) to a file named NAME
//                                succeed N times; the next one fails with
//                                EIO
//   QUORVEL_FAIL_OPEN=NAME:N     opens of a name whose last component is
//                                NAME succeed N times; the next fails (EIO)
//   QUORVEL_FAIL_STAT=NAME:N     the same for fstatat
//   QUORVEL_FAIL_ALLOC=NAME:N    after N reads of a file named NAME every
//                                malloc fails, as when memory is full
//   QUORVEL_FAIL_WATCH=N         N inotify watches are added; every later
//                                one fails with ENOSPC, as when the
//                                kernel's fs.inotify.max_user_watches is
//                                reached
//
// Everything else passes through untouched.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  char name[256] = {};
  long after = -1;  // below 0: no fault asked for
  long seen = 0;
};

void Parse(const char* variable, Fault* fault) {
  const char* value = getenv(variable);
  if (!value) return;
  const char* colon = strrchr(value, ':');
  if (!colon || static_cast<size_t>(colon - value) >= sizeof fault->name) return;
  memcpy(fault->name, value, static_cast<size_t>(colon - value));
  fault->after = strtol(colon + 1, nullptr, 10);
}

#define QUORVEL_FAULT(Function, variable) \
  Fault& Function() {                     \
    static Fault fault = [] {             \
      Fault f;                            \
      Parse(variable, &f);                \
      return f;                           \
    }();                                  \
    return fault;                         \
  }
QUORVEL_FAULT(ReadFault, "QUORVEL_FAIL_READ")
QUORVEL_FAULT(ReaddirFault, "QUORVEL_FAIL_READDIR")
QUORVEL_FAULT(WriteFault, "QUORVEL_FAIL_WRITE")
QUORVEL_FAULT(OpenFault, "QUORVEL_FAIL_OPEN")
QUORVEL_FAULT(StatFault, "QUORVEL_FAIL_STAT")
QUORVEL_FAULT(AllocFault, "QUORVEL_FAIL_ALLOC")
#undef QUORVEL_FAULT

/// Set once the reads that QUORVEL_FAIL_ALLOC names have happened.
bool memory_full = false;

/// Whether descriptor `fd` names a file whose last component is `name`.
bool Names(int fd, const char* name) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

/// True when this call is the one that must fail.
bool Fails(Fault& fault, int fd) {
  if (fault.after < 0 || !Names(fd, fault.name)) return false;
  return fault.seen++ >= fault.after;
}

int Failed(int error) {
  errno = error;
  return -1;
}

/// The same for a call that names its file by a path.
bool FailsAt(Fault& fault, const char* path) {
  if (fault.after < 0 || !path) return false;
  const char* slash = strrchr(path, '/');
  if (strcmp(slash ? slash + 1 : path, fault.name) != 0) return false;
  return fault.seen++ >= fault.after;
}

template <typename F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (Fails(ReadFault(), fd)) {
    errno = EIO;
    return -1;
  }
  // A read that AllocFault counts fails nothing itself (after: every read).
  if (!memory_full && Fails(AllocFault(), fd)) memory_full = true;
  return real(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (Fails(WriteFault(), fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (Fails(WriteFault(), fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (Fails(WriteFault(), fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size, offset);
}

// open(2)'s mode argument is there only with O_CREAT or O_TMPFILE.
#define QUORVEL_MODE_OF(flags)                          \
  mode_t mode = 0;                                      \
  if ((flags) & (O_CREAT | O_TMPFILE)) {                \
    va_list arguments;                                  \
    va_start(arguments, flags);                         \
    mode = static_cast<mode_t>(va_arg(arguments, int)); \
    va_end(arguments);                                  \
  }

int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  QUORVEL_MODE_OF(flags)
  if (FailsAt(OpenFault(), path)) return Failed(EIO);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open64");
  QUORVEL_MODE_OF(flags)
  if (FailsAt(OpenFault(), path)) return Failed(EIO);
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  QUORVEL_MODE_OF(flags)
  if (FailsAt(OpenFault(), path)) return Failed(EIO);
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  static auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  QUORVEL_MODE_OF(flags)
  if (FailsAt(OpenFault(), path)) return Failed(EIO);
  return real(dir, path, flags, mode);
}
#undef QUORVEL_MODE_OF

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  static auto real = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (FailsAt(StatFault(), path)) {
    errno = EIO;
    return -1;
  }
  return real(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  static auto real = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  if (FailsAt(StatFault(), path)) {
    errno = EIO;
    return -1;
  }
  return real(dir, path, st, flags);
}

// Under AddressSanitizer its own allocator owns malloc and free: a malloc
// here would hand it memory it did not make. The memory test skips there.
#ifndef __SANITIZE_ADDRESS__
void* __libc_malloc(size_t size);

void* malloc(size_t size) {
  if (memory_full) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
#endif

struct dirent* readdir(DIR* dir) {
  static auto real = Next<struct dirent* (*)(DIR*)>("readdir");
  if (Fails(ReaddirFault(), dirfd(dir))) {
    errno = EIO;
    return nullptr;
  }
  return real(dir);
}

struct dirent64* readdir64(DIR* dir) {
  static auto real = Next<struct dirent64* (*)(DIR*)>("readdir64");
  if (Fails(ReaddirFault(), dirfd(dir))) {
    errno = EIO;
    return nullptr;
  }
  return real(dir);
}

int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  static auto real = Next<int (*)(int, const char*, uint32_t)>("inotify_add_watch");
  static const long allowed = [] {
    const char* value = getenv("QUORVEL_FAIL_WATCH");
    return value ? strtol(value, nullptr, 10) : -1;
  }();
  static long added = 0;
  if (allowed >= 0 && added >= allowed) {
    errno = ENOSPC;
    return -1;
  }
  ++added;
  return real(fd, path, mask);
}

}  // extern "C"
