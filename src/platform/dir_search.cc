// SPDX-License-Identifier: MIT
#include "platform/dir_search.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <climits>

#include "platform/timing.h"

namespace quorvel {
namespace {

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool Matches(const struct stat& st, SearchMask mask) {
  if (mask == SearchMask::kEverything) return true;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

FoundFile Describe(std::string name, const struct stat& st) {
  FoundFile f;
  f.name = std::move(name);
  f.is_directory = S_ISDIR(st.st_mode);
  f.is_regular = S_ISREG(st.st_mode);
  f.size = f.is_regular ? static_cast<int64_t>(st.st_size) : 0;
  f.mtime = static_cast<long long>(st.st_mtime);
  return f;
}

std::optional<FoundFile> Lookup(const char* path, std::string name, SearchMask mask) {
  struct stat st;
  if (!*path || stat(path, &st) != 0 || !Matches(st, mask)) return std::nullopt;
  return Describe(std::move(name), st);
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string s(dir);
  if (!s.empty() && s.back() != '/') s += '/';
  s += name;
  return s;
}

std::string LastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::optional<FoundFile> FindFirst(std::string_view pattern, SearchMask mask) {
  size_t slash = pattern.rfind('/');
  std::string_view last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (!HasWildcard(last)) {
    // The path as a C string without a copy on the heap; a longer one than
    // the system takes would fail the lookup anyway.
    char path[PATH_MAX];
    if (pattern.size() >= sizeof path) return std::nullopt;
    pattern.copy(path, pattern.size());
    path[pattern.size()] = '\0';
    return Lookup(path, LastComponent(pattern), mask);
  }

  std::string dir =
      slash == std::string::npos ? std::string(".") : std::string(pattern.substr(0, slash + 1));
  if (dir.find_first_of("*?") != std::string::npos) return std::nullopt;
  // "*.*" is every name, as on the outbound's home platform.
  std::string glob = last == "*.*" ? std::string("*") : std::string(last);
  std::optional<FoundFile> found;
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  while (dirent* e = readdir(d)) {
    if (fnmatch(glob.c_str(), e->d_name, 0) != 0) continue;
    std::string path = slash == std::string::npos ? std::string(e->d_name) : dir + e->d_name;
    found = Lookup(path.c_str(), e->d_name, mask);
    if (found) break;
  }
  closedir(d);
  return found;
}

std::optional<long long> ModificationTime(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<long long>(st.st_mtime);
}

std::optional<FoundFile> FindExact(const std::string& path, SearchMask mask) {
  return Lookup(path, LastComponent(path), mask);
}

bool ListDirectory(const std::string& dir, const std::function<void(std::string_view)>& visit) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) visit(e->d_name);
  closedir(d);
  return true;
}

}  // namespace quorvel
