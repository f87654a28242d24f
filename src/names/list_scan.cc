// SPDX-License-Identifier: MIT
#include "names/list_scan.h"

#include <cerrno>

#include "names/list_line.h"
#include "names/name_text.h"
#include "platform/console.h"
#include "platform/line_reader.h"

namespace quorvel {

OpenResult OpenListFile(const LineReaderOpener& open, const std::string& path, LineReader* reader) {
  if (path.empty()) return OpenResult{ENOENT};
  return open ? open(path, reader) : reader->Open(path);
}

std::optional<std::string> NodelistNameByScan(const Settings& settings, const FidoAddress& address,
                                              const LineReaderOpener& open) {
  if (address.point != 0) return std::nullopt;
  std::optional<std::string> name;
  for (const NodelistFile& file : NodelistFilesOf(settings, address.zone)) {
    LineReader reader;
    if (!OpenListFile(open, *file.path, &reader).ok()) continue;
    NodelistPosition position;
    if (file.zone) position.zone = *file.zone;
    std::string line;
    while (reader.ReadLine(&line)) {
      std::optional<std::string_view> field = ApplyNodelistLine(line, &position);
      if (field && position.zone == address.zone && position.net == address.net &&
          position.node == address.node) {
        name = NameText(*field, settings.pre_string);
      }
    }
  }
  return name;
}

namespace {

std::optional<std::string> SearchPointlists(const Settings& settings, const FidoAddress& address,
                                            const LineReaderOpener& open) {
  PointlistHost host;
  LineReader reader;
  std::string line;
  for (const PointlistRef& list : settings.pointlists) {
    if (!OpenListFile(open, list.path, &reader).ok() || reader.AtEnd()) return std::nullopt;
    if (list.zone != address.zone) {
      reader.Close();
      continue;
    }
    while (reader.ReadLine(&line)) {
      std::optional<PointLine> point = ApplyPointlistLine(line, &host);
      if (point && point->point != 0 && host.known && host.net == address.net &&
          host.node == address.node && point->point == address.point) {
        return NameText(point->name_field, settings.pre_string);
      }
    }
    // A list that fails to be read ends the search as a missing one does.
    if (reader.error()) return std::nullopt;
    reader.Close();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PointlistNameByScan(const Settings& settings, Console& console,
                                               const FidoAddress& address,
                                               const LineReaderOpener& open) {
  console.Write(kPointlistStatus);
  console.Flush();
  std::optional<std::string> name = SearchPointlists(settings, address, open);
  console.MoveToColumn(kNameColumn);
  return name;
}

}  // namespace quorvel
