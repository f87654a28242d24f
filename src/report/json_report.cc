// SPDX-License-Identifier: MIT
#include "report/json_report.h"

#include <charconv>

#include "base/fido_address.h"
#include "base/version.h"
#include "config/config_reader.h"
#include "platform/cp437.h"
#include "platform/screen_text.h"
#include "report/columns.h"
#include "report/report_text.h"

namespace quorvel {
namespace {

/// A report file is handed its text in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 16;

void Kind(JsonStream& j, std::string_view key, const KindCount& k) {
  j.Key(key);
  j.BeginObject();
  j.Key("files");
  j.Number(k.files);
  j.Key("bytes");
  j.Number(k.bytes);
  j.EndObject();
}

void Instant(JsonStream& j, std::string_view key, const std::optional<int64_t>& at) {
  j.Key(key);
  if (at)
    j.String(UtcInstant(*at));
  else
    j.Null();
}

void Address(JsonStream& j, const FidoAddress& a) {
  j.Key("address");
  j.String(AddressString(a));
  j.Key("zone");
  j.Number(a.zone);
  j.Key("net");
  j.Number(a.net);
  j.Key("node");
  j.Number(a.node);
  j.Key("point");
  j.Number(a.point);
}

/// The lock's age and the last call, as both kinds of record carry them.
void Waiting(JsonStream& j, const AddressRecord& r) {
  Instant(j, "busy_since", r.busy_since);
  j.Key("busy_stale");
  j.Bool(r.busy_stale);
  j.Key("last_try");
  if (r.last_try) {
    j.BeginObject();
    j.Key("text");
    j.String(PathText(r.last_try->text));
    j.Key("good");
    j.Number(r.last_try->good);
    j.Key("failed");
    j.Number(r.last_try->failed);
    Instant(j, "at", r.last_try->at);
    j.EndObject();
  } else {
    j.Null();
  }
}

void Missing(JsonStream& j, const AddressRecord& r) {
  j.Key("missing");
  j.BeginArray();
  for (const std::string& path : r.missing) j.String(PathText(path));
  j.EndArray();
  j.Key("missing_count");
  j.Number(r.missing_count);
}

void BusyCallHold(JsonStream& j, const AddressRecord& r) {
  j.Key("busy");
  j.Bool(r.busy);
  j.Key("call");
  j.Bool(r.call);
  Instant(j, "hold_until", r.hold_until);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  if (!IsUtf8(text)) {
    AppendJsonString(out, Cp437TextToUtf8(text));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run of bytes that need no escape
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    out += '\\';
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '\b': out += 'b'; break;
      case '\f': out += 'f'; break;
      case '\n': out += 'n'; break;
      case '\r': out += 'r'; break;
      case '\t': out += 't'; break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

void JsonStream::NewLine(size_t depth) {
  if (compact_from_ && levels_.size() >= compact_from_) return;
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void JsonStream::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  if (levels_.back()) out_ += ',';
  levels_.back() = true;
  NewLine(levels_.size());
}

void JsonStream::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  levels_.push_back(false);
}

void JsonStream::Close(char bracket) {
  const bool compact = compact_from_ && levels_.size() >= compact_from_;
  const bool members = levels_.back();
  levels_.pop_back();
  if (members && !compact) NewLine(levels_.size());
  out_ += bracket;
  if (compact_from_ && levels_.size() < compact_from_) compact_from_ = 0;
  // A finished text ends its last line.
  if (levels_.empty()) out_ += '\n';
}

void JsonStream::BeginObject() { Open('{'); }
void JsonStream::EndObject() { Close('}'); }
void JsonStream::BeginArray() { Open('['); }
void JsonStream::EndArray() { Close(']'); }

void JsonStream::Key(std::string_view key) {
  BeforeValue();
  AppendJsonString(out_, key);
  out_ += compact_from_ && levels_.size() >= compact_from_ ? ":" : ": ";
  after_key_ = true;
}

void JsonStream::String(std::string_view utf8) {
  BeforeValue();
  AppendJsonString(out_, utf8);
}

void JsonStream::Number(int64_t value) {
  BeforeValue();
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, r.ptr);
}

void JsonStream::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonStream::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonReportWriter::Flush() {
  if (text_.size() < kFlushBytes) return;
  file_.Write(text_);
  text_.clear();
}

void JsonReportWriter::BeginRun(long long started) {
  json_.BeginObject();
  json_.Key("schema_version");
  json_.Number(kJsonSchemaVersion);
  json_.Key("program");
  json_.String(kJsonProgram);
  json_.Key("version");
  json_.String(kQuorvelVersion);
  json_.Key("started");
  json_.String(UtcInstant(started));
  json_.Key("zone_areas");
  json_.BeginArray();
}

void JsonReportWriter::BeginZoneArea(const ZoneAreaRecord& area) {
  json_.BeginObject();
  json_.Key("path");
  json_.String(PathText(area.path));
  json_.Key("caption");
  json_.String(TrimBlanks(TextAsUtf8(area.caption, kCaptionLength)));
  json_.Key("zone");
  if (area.zone)
    json_.Number(*area.zone);
  else
    json_.Null();
  json_.Key("entries");
  json_.BeginArray();
  in_entries_ = true;
}

// Each record stands on a line of its own: a report of many rows stays
// small, and a line is a record for grep.
void JsonReportWriter::Row(const AddressRecord& r) {
  json_.Compact();
  json_.BeginObject();
  Address(json_, r.address);
  json_.Key("name");
  if (r.name_found)
    json_.String(TrimBlanks(TextAsUtf8(r.name, kNameWidth)));
  else
    json_.Null();
  json_.Key("name_source");
  if (r.name_found)
    json_.String(r.name_source);
  else
    json_.Null();
  json_.Key("oldest");
  json_.String(IsoDate(r.oldest));
  json_.Key("oldest_days");
  json_.Number(r.oldest_days);
  json_.Key("bytes");
  json_.Number(r.bytes);
  json_.Key("files");
  json_.Number(r.files);
  json_.Key("flavours");
  json_.BeginArray();
  for (char f : r.flavours) json_.String(std::string_view(&f, 1));
  json_.EndArray();
  BusyCallHold(json_, r);
  json_.Key("oversize");
  json_.Bool(r.oversize);
  json_.Key("stale");
  json_.Bool(r.stale);
  Waiting(json_, r);
  json_.Key("kinds");
  json_.BeginObject();
  Kind(json_, "netmail", r.kinds.netmail);
  Kind(json_, "echomail", r.kinds.echomail);
  Kind(json_, "files", r.kinds.files);
  json_.Key("requests");
  json_.Number(r.kinds.requests);
  json_.EndObject();
  Missing(json_, r);
  json_.EndObject();
  Flush();
}

void JsonReportWriter::Other(const AddressRecord& r) {
  if (in_entries_) {
    json_.EndArray();
    json_.Key("others");
    json_.BeginArray();
    in_entries_ = false;
    in_others_ = true;
  }
  json_.Compact();
  json_.BeginObject();
  Address(json_, r.address);
  BusyCallHold(json_, r);
  Waiting(json_, r);
  Missing(json_, r);
  json_.EndObject();
  Flush();
}

void JsonReportWriter::EndZoneArea(const ZoneAreaRecord&, const ZoneAreaSummary&) {
  json_.EndArray();
  if (in_entries_) {
    json_.Key("others");
    json_.BeginArray();
    json_.EndArray();
  }
  in_entries_ = in_others_ = false;
  json_.EndObject();
}

void JsonReportWriter::EndRun(const RunSummary& run) {
  json_.EndArray();
  json_.Key("totals");
  json_.BeginObject();
  json_.Key("bytes");
  json_.Number(run.totals.bytes);
  json_.Key("files");
  json_.Number(run.totals.files);
  json_.Key("row_bytes");
  json_.Number(run.row_bytes);
  json_.EndObject();
  json_.EndObject();
  file_.Write(text_);
  text_.clear();
}

}  // namespace quorvel
