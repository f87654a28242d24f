// SPDX-License-Identifier: MIT
// The machine-readable report (json_file): the rows of the table with what
// the table has no room for (flavours, the mailer's busy, call, hold and try
// files, what the items are, the listed files that are missing), for web
// status pages and monitoring. Written as the rows come: each record goes
// out as it is handed on, so the report costs the memory of one row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/queue_report.h"
#include "platform/replacement_file.h"

namespace quorvel {

inline constexpr std::string_view kJsonProgram = "Quorvel";

/// Raised only when a field changes its meaning or goes away; a new field
/// keeps it.
inline constexpr int kJsonSchemaVersion = 1;

/// JSON text appended to a string as it is made: objects and arrays in the
/// order they stand, the members and elements of each on lines of their own
/// indented by two blanks per level; a Value() stands on one line. Texts
/// must be UTF-8; any other text is read as code page 437. Keys are written
/// as given (the writers' own ASCII names).
class JsonStream {
 public:
  explicit JsonStream(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view utf8);
  void Number(int64_t value);
  void Bool(bool value);
  void Null();
  /// For a whole value that the caller appends to the text given back,
  /// on one line: the comma and the line before it are written.
  std::string& Value();

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  /// A line's end and the indent of `depth` levels, after a comma if `comma`.
  void NewLine(size_t depth, bool comma);

  std::string& out_;
  std::vector<bool> levels_;  // per open object or array: whether it has a member yet
  bool after_key_ = false;
};

/// Appends `utf8` as a JSON string, quotes included: '"', '\' and the
/// control characters escaped, a text that is not UTF-8 read as code page
/// 437 first.
void AppendJsonString(std::string& out, std::string_view utf8);

/// The JSON report as a writer of the queue's records, into `file` (made
/// ready before the table by the output set, which also puts it in place).
class JsonReportWriter : public QueueReportWriter {
 public:
  explicit JsonReportWriter(TextOutput& file) : file_(file), json_(text_) {}

  void BeginRun(long long started) override;
  void BeginZoneArea(const ZoneAreaRecord& area) override;
  void Row(const AddressRecord& row) override;
  void Other(const AddressRecord& other) override;
  void EndZoneArea(const ZoneAreaRecord& area, const ZoneAreaSummary& summary) override;
  void EndRun(const RunSummary& run) override;

 private:
  void Flush();

  TextOutput& file_;
  std::string text_;  // what is made and not yet handed to the file
  std::string name_;  // a row's name as UTF-8, its room kept from row to row
  JsonStream json_;
  bool in_entries_ = false;
};

}  // namespace quorvel
