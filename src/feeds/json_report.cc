// SPDX-License-Identifier: MIT
#include "feeds/json_report.h"

#include <cassert>
#include <charconv>

#include "base/version.h"
#include "config/config_reader.h"
#include "feeds/report_text.h"
#include "feeds/text_piece.h"
#include "report/columns.h"
#include "text/cp437.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

/// A report file is handed its text in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 16;

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

// A record is made in a piece: the members' names, numbers, dates and
// instants go into it, and a text from outside, of any length, goes to the
// report's text after what the piece holds so far.

/// `text` as a JSON string after what `p` holds.
void AddString(TextPiece& p, std::string& out, std::string_view text) {
  p.AppendTo(out);
  AppendJsonString(out, text);
}

void AddInstant(TextPiece& p, const std::optional<int64_t>& at) {
  if (at) {
    p << '"';
    AddUtcInstant(p, *at);
    p << '"';
  } else
    p << "null"sv;
}

/// `{"address":"Z:N/F.P","zone":Z,"net":N,"node":F,"point":P` (the object
/// left open).
void AddAddressMembers(TextPiece& p, const FidoAddress& a) {
  p << "{\"address\":\""sv;
  p.Address(a);
  p << "\",\"zone\":"sv;
  p.Number(a.zone);
  p << ",\"net\":"sv;
  p.Number(a.net);
  p << ",\"node\":"sv;
  p.Number(a.node);
  p << ",\"point\":"sv;
  p.Number(a.point);
}

void AddBusyCallHold(TextPiece& p, const AddressRecord& r) {
  p << ",\"busy\":"sv;
  p.Bool(r.busy);
  p << ",\"call\":"sv;
  p.Bool(r.call);
  p << ",\"poll\":"sv;
  p.Bool(r.poll);
  p << ",\"hold_until\":"sv;
  AddInstant(p, r.hold_until);
  p << ",\"held\":"sv;
  p.Bool(r.held);
}

/// The lock's age and the last call, as both kinds of record carry them.
void AddWaiting(TextPiece& p, std::string& out, const AddressRecord& r) {
  p << ",\"busy_since\":"sv;
  AddInstant(p, r.busy_since);
  p << ",\"busy_stale\":"sv;
  p.Bool(r.busy_stale);
  p << ",\"last_try\":"sv;
  if (!r.last_try) {
    p << "null"sv;
    return;
  }
  p << "{\"text\":"sv;
  AddString(p, out, PathText(r.last_try->text));
  p << ",\"good\":"sv;
  p.Number(r.last_try->good);
  p << ",\"failed\":"sv;
  p.Number(r.last_try->failed);
  p << ",\"failing\":"sv;
  p.Bool(r.failing);
  p << ",\"at\":"sv;
  AddInstant(p, r.last_try->at);
  p << '}';
}

/// The missing files and their count, and the end of the record.
void AddMissing(TextPiece& p, std::string& out, const AddressRecord& r) {
  p << ",\"missing\":["sv;
  for (size_t i = 0; i < r.missing.size(); ++i) {
    if (i) p << ',';
    AddString(p, out, PathText(r.missing[i]));
  }
  p << "],\"missing_count\":"sv;
  p.Number(r.missing_count);
  p << '}';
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
        out += "u00"sv;
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text, plain, text.size() - plain);
  out += '"';
}

void JsonStream::NewLine(size_t depth, bool comma) {
  if (comma) out_ += ',';
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void JsonStream::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  const bool comma = levels_.back();
  levels_.back() = true;
  NewLine(levels_.size(), comma);
}

void JsonStream::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  levels_.push_back(false);
}

void JsonStream::Close(char bracket) {
  assert(!levels_.empty() && !after_key_ && "a close ends an open object or array");
  const bool members = levels_.back();
  levels_.pop_back();
  if (members) NewLine(levels_.size(), false);
  out_ += bracket;
  // A finished text ends its last line.
  if (levels_.empty()) out_ += '\n';
}

void JsonStream::BeginObject() { Open('{'); }
void JsonStream::EndObject() { Close('}'); }
void JsonStream::BeginArray() { Open('['); }
void JsonStream::EndArray() { Close(']'); }

void JsonStream::Key(std::string_view key) {
  assert(!levels_.empty() && !after_key_ && "a key stands in an object, before its value");
  BeforeValue();
  // The writers' own names: ASCII that needs no escape.
  out_ += '"';
  out_ += key;
  out_ += "\": "sv;
  after_key_ = true;
}

void JsonStream::String(std::string_view utf8) {
  BeforeValue();
  AppendJsonString(out_, utf8);
}

void JsonStream::Number(int64_t value) {
  BeforeValue();
  AppendNumber(out_, value);
}

std::string& JsonStream::Value() {
  BeforeValue();
  return out_;
}

void JsonStream::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true"sv : "false"sv;
}

void JsonStream::Null() {
  BeforeValue();
  out_ += "null"sv;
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
  json_.Key("complete");
  json_.Bool(area.complete);
  json_.Key("entries");
  json_.BeginArray();
  in_entries_ = true;
}

// Each record stands on a line of its own: a report of many rows stays
// small, and a line is a record for grep.
void JsonReportWriter::Row(const AddressRecord& r) {
  std::string& out = json_.Value();
  TextPiece p;
  AddAddressMembers(p, r.address);
  p << ",\"name\":"sv;
  if (r.name_source != NameSource::kNone) {
    name_.clear();
    AppendTextAsUtf8(name_, r.name, kNameWidth);
    AddString(p, out, BlanksTrimmed(name_));
    p << ",\"name_source\":\""sv << NameSourceText(r.name_source) << '"';
  } else {
    p << "null,\"name_source\":null"sv;
  }
  p << ",\"oldest\":\""sv;
  AddIsoDate(p, r.oldest);
  p << "\",\"oldest_days\":"sv;
  p.Number(r.oldest_days);
  p << ",\"waiting_since\":"sv;
  AddInstant(p, r.waiting_since);
  p << ",\"waiting_days\":"sv;
  p.Number(r.waiting_days);
  p << ",\"bytes\":"sv;
  p.Number(r.bytes);
  p << ",\"files\":"sv;
  p.Number(r.files);
  p << ",\"flavours\":["sv;
  for (size_t i = 0; i < r.flavours.size(); ++i) {
    if (i) p << ',';
    AddString(p, out, std::string_view(&r.flavours[i], 1));
  }
  p << ']';
  AddBusyCallHold(p, r);
  p << ",\"oversize\":"sv;
  p.Bool(r.oversize);
  p << ",\"stale\":"sv;
  p.Bool(r.stale);
  AddWaiting(p, out, r);
  const ItemKinds& k = r.kinds;
  p << ",\"kinds\":{\"netmail\":{\"files\":"sv;
  p.Number(k.netmail.files);
  p << ",\"bytes\":"sv;
  p.Number(k.netmail.bytes);
  p << "},\"echomail\":{\"files\":"sv;
  p.Number(k.echomail.files);
  p << ",\"bytes\":"sv;
  p.Number(k.echomail.bytes);
  p << "},\"files\":{\"files\":"sv;
  p.Number(k.files.files);
  p << ",\"bytes\":"sv;
  p.Number(k.files.bytes);
  p << "},\"requests\":"sv;
  p.Number(k.requests);
  p << '}';
  AddMissing(p, out, r);
  p.AppendTo(out);
  Flush();
}

void JsonReportWriter::Other(const AddressRecord& r) {
  if (in_entries_) {
    json_.EndArray();
    json_.Key("others");
    json_.BeginArray();
    in_entries_ = false;
  }
  std::string& out = json_.Value();
  TextPiece p;
  AddAddressMembers(p, r.address);
  AddBusyCallHold(p, r);
  AddWaiting(p, out, r);
  AddMissing(p, out, r);
  p.AppendTo(out);
  Flush();
}

void JsonReportWriter::EndZoneArea(const ZoneAreaRecord&, const ZoneAreaSummary&) {
  json_.EndArray();
  if (in_entries_) {
    json_.Key("others");
    json_.BeginArray();
    json_.EndArray();
  }
  in_entries_ = false;
  json_.EndObject();
}

void JsonReportWriter::EndRun(const RunSummary& run) {
  json_.EndArray();
  json_.Key("unconfigured");
  json_.BeginArray();
  for (const UnconfiguredZoneArea& a : run.unconfigured) {
    json_.BeginObject();
    json_.Key("path");
    json_.String(PathText(a.path));
    json_.Key("zone");
    json_.Number(a.zone);
    json_.Key("items");
    json_.Number(a.items);
    json_.Key("bytes");
    json_.Number(a.bytes);
    json_.EndObject();
  }
  json_.EndArray();
  if (run.hygiene) {
    json_.Key("hygiene");
    json_.BeginObject();
    json_.Key("findings");
    json_.BeginArray();
    for (const HygieneFinding& f : run.hygiene->findings) {
      json_.BeginObject();
      json_.Key("kind");
      json_.String(HygieneKindWord(f.kind));
      json_.Key("path");
      json_.String(PathText(f.path));
      json_.Key("age_days");
      json_.Number(AgeInDays(f.mtime, run.started));
      json_.Key("bytes");
      json_.Number(f.size);
      json_.EndObject();
    }
    json_.EndArray();
    json_.Key("counts");
    json_.BeginObject();
    for (int k = 0; k < kHygieneKinds; ++k) {
      json_.Key(HygieneKindWord(static_cast<HygieneKind>(k)));
      json_.Number(run.hygiene->counts[static_cast<size_t>(k)]);
    }
    json_.EndObject();
    json_.EndObject();
  }
  json_.Key("totals");
  json_.BeginObject();
  json_.Key("bytes");
  json_.Number(run.totals.bytes);
  json_.Key("files");
  json_.Number(run.totals.files);
  json_.Key("row_bytes");
  json_.Number(run.row_bytes);
  json_.EndObject();
  json_.Key("complete");
  json_.Bool(run.complete);
  json_.Key("failures");
  json_.BeginArray();
  for (const std::string& failure : run.failures) json_.String(PathText(failure));
  json_.EndArray();
  json_.EndObject();
  file_.Write(text_);
  text_.clear();
}

}  // namespace quorvel
