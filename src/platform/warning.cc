// SPDX-License-Identifier: MIT
#include "platform/warning.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/regular_file.h"

namespace quorvel {

void WarnCannot(Console& screen, std::string_view verb, std::string_view path, int error) {
  WarnCannot(screen, verb, path, std::string_view(FailureText(error)));
}

void WarnCannot(Console& screen, std::string_view verb, std::string_view path,
                std::string_view reason) {
  std::string line = "quorvel: cannot ";
  line.append(verb).append(" ").append(path).append(": ").append(reason).append("\n");
  screen.WriteErrorLine(line);
}

void WarnNotUsing(Console& screen, std::string_view path, std::string_view reason) {
  std::string line = "quorvel: not using ";
  line.append(path).append(": ").append(reason).append("\n");
  screen.WriteErrorLine(line);
}

void Warnings::NotUsing(const std::string& path, std::string_view reason) {
  std::string key("not using");
  key.append(1, '\0').append(path);
  if (!named.insert(key).second) return;
  if (keep_only)
    kept.push_back("not using " + path + ": " + std::string(reason));
  else
    WarnNotUsing(screen, path, reason);
}

void Warnings::Cannot(std::string_view verb, const std::string& path, int error) {
  Cannot(verb, path, FailureText(error));
}

void Warnings::Cannot(std::string_view verb, const std::string& path, const std::string& reason) {
  std::string key(verb);
  key.append(1, '\0').append(path);
  if (!named.insert(key).second) return;
  if (keep_only) {
    std::string text = "cannot ";
    kept.push_back(text.append(verb).append(" ").append(path).append(": ").append(reason));
  } else {
    WarnCannot(screen, verb, path, std::string_view(reason));
  }
}

std::string CannotText(std::string_view verb, std::string_view path, int error) {
  std::string text = "cannot ";
  text.append(verb).append(" ").append(path).append(": ").append(FailureText(error));
  return text;
}

}  // namespace quorvel
