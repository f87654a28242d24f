// SPDX-License-Identifier: MIT
// A library the tests preload into the program (LD_PRELOAD) to make reads
// and directory listings fail as a failing disk does:
//
//   QUORVEL_FAIL_READ=NAME:N     reads of a file whose name (last path
//                                component) is NAME succeed N times; the
//                                next one fails with EIO
//   QUORVEL_FAIL_READDIR=NAME:N  a listing of a directory named NAME gives
//                                N entries; the next readdir gives nothing
//                                with errno EIO
//
// Every other read and listing passes through untouched.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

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

Fault& ReadFault() {
  static Fault fault = [] {
    Fault f;
    Parse("QUORVEL_FAIL_READ", &f);
    return f;
  }();
  return fault;
}

Fault& ReaddirFault() {
  static Fault fault = [] {
    Fault f;
    Parse("QUORVEL_FAIL_READDIR", &f);
    return f;
  }();
  return fault;
}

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
  return real(fd, buffer, size);
}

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

}  // extern "C"
