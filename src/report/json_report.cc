// SPDX-License-Identifier: MIT
#include "report/json_report.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/version.h"
#include "config/config_reader.h"
#include "report/columns.h"
#include "report/report_text.h"
#include "report/text_piece.h"
#include "text/cp437.h"
#include "text/screen_text.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

/// A report file is handed its text in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 16;

/// A plain name up to this long goes into a record's piece; the name
/// column holds 31.
constexpr size_t kPlainNameBytes = 64;

// A record's members, appended to a line of its own, each after a comma
// but the first: `out += ",\"key\":"` and its value.

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, r.ptr);
}

void AppendBool(std::string& out, bool value) { out += value ? "true"sv : "false"sv; }

void AppendInstant(std::string& out, const std::optional<int64_t>& at) {
  if (!at) {
    out += "null"sv;
    return;
  }
  out += '"';
  out += UtcInstant(*at);
  out += '"';
}

/// `{"address":"Z:N/F.P","zone":Z,"net":N,"node":F,"point":P` (the object
/// left open).
void AddressMembers(TextPiece& p, const FidoAddress& a) {
  // Each number is written twice: made once.
  char digits[4][TextPiece::kDigitsRoom] = {};
  size_t length[4];
  const uint16_t parts[4] = {a.zone, a.net, a.node, a.point};
  for (int i = 0; i < 4; ++i) length[i] = TextPiece::Decimal(digits[i], parts[i]);
  p << "{\"address\":\""sv;
  p.Digits(digits[0], length[0]);
  p << ':';
  p.Digits(digits[1], length[1]);
  p << '/';
  p.Digits(digits[2], length[2]);
  p << '.';
  p.Digits(digits[3], length[3]);
  p << "\",\"zone\":"sv;
  p.Digits(digits[0], length[0]);
  p << ",\"net\":"sv;
  p.Digits(digits[1], length[1]);
  p << ",\"node\":"sv;
  p.Digits(digits[2], length[2]);
  p << ",\"point\":"sv;
  p.Digits(digits[3], length[3]);
}

// What most addresses are: neither locked nor held, not tried, no file
// missing.
bool Unlocked(const AddressRecord& r) { return !r.busy && !r.call && !r.hold_until; }
constexpr std::string_view kUnlocked = ",\"busy\":false,\"call\":false,\"hold_until\":null"sv;
bool Untried(const AddressRecord& r) { return !r.busy_since && !r.busy_stale && !r.last_try; }
constexpr std::string_view kUntried =
    ",\"busy_since\":null,\"busy_stale\":false,\"last_try\":null"sv;
bool NoneMissing(const AddressRecord& r) { return r.missing.empty() && r.missing_count == 0; }
constexpr std::string_view kNoneMissing = ",\"missing\":[],\"missing_count\":0}"sv;

void AppendBusyCallHold(std::string& out, const AddressRecord& r) {
  if (Unlocked(r)) {
    out += kUnlocked;
    return;
  }
  out += ",\"busy\":"sv;
  AppendBool(out, r.busy);
  out += ",\"call\":"sv;
  AppendBool(out, r.call);
  out += ",\"hold_until\":"sv;
  AppendInstant(out, r.hold_until);
}

/// The lock's age and the last call, as both kinds of record carry them.
void AppendWaiting(std::string& out, const AddressRecord& r) {
  if (Untried(r)) {
    out += kUntried;
    return;
  }
  out += ",\"busy_since\":"sv;
  AppendInstant(out, r.busy_since);
  out += ",\"busy_stale\":"sv;
  AppendBool(out, r.busy_stale);
  out += ",\"last_try\":"sv;
  if (r.last_try) {
    out += "{\"text\":"sv;
    AppendJsonString(out, PathText(r.last_try->text));
    out += ",\"good\":"sv;
    AppendNumber(out, r.last_try->good);
    out += ",\"failed\":"sv;
    AppendNumber(out, r.last_try->failed);
    out += ",\"at\":"sv;
    AppendInstant(out, r.last_try->at);
    out += '}';
  } else {
    out += "null"sv;
  }
}

/// The missing files and their count, and the end of the record.
void AppendMissing(std::string& out, const AddressRecord& r) {
  if (NoneMissing(r)) {
    out += kNoneMissing;
    return;
  }
  out += ",\"missing\":["sv;
  for (size_t i = 0; i < r.missing.size(); ++i) {
    if (i) out += ',';
    AppendJsonString(out, PathText(r.missing[i]));
  }
  out += "],\"missing_count\":"sv;
  AppendNumber(out, r.missing_count);
  out += '}';
}

/// The bytes that stand in a JSON string as they are and are ASCII.
constexpr std::array<bool, 256> kPlainInJson = [] {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b < 0x80; ++b) plain[b] = b != '"' && b != '\\';
  return plain;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  // Most texts are ASCII that needs no escape: one look at each byte, one
  // append.
  size_t plain_ascii = 0;
  while (plain_ascii < text.size() && kPlainInJson[static_cast<unsigned char>(text[plain_ascii])])
    ++plain_ascii;
  if (plain_ascii == text.size()) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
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

namespace {

/// Levels of indent that a line break takes in one append.
constexpr size_t kBreakLevels = 16;
/// A comma, a line's end and the indent of kBreakLevels levels.
constexpr std::array<char, 2 + 2 * kBreakLevels> kBreak = [] {
  std::array<char, 2 + 2 * kBreakLevels> b{};
  b[0] = ',';
  b[1] = '\n';
  for (size_t i = 2; i < b.size(); ++i) b[i] = ' ';
  return b;
}();

}  // namespace

void JsonStream::NewLine(size_t depth, bool comma) {
  // Every record of a report begins with one: made in one append.
  if (depth <= kBreakLevels) {
    out_.append(kBreak.data() + (comma ? 0 : 1), (comma ? 2 : 1) + 2 * depth);
    return;
  }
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
  json_.Key("entries");
  json_.BeginArray();
  in_entries_ = true;
}

// Each record stands on a line of its own: a report of many rows stays
// small, and a line is a record for grep. A row is a hub's many: what most
// rows hold is put together in one piece and appended at once; what few
// hold goes to the text after it.
void JsonReportWriter::Row(const AddressRecord& r) {
  std::string& out = json_.Value();
  TextPiece p;
  AddressMembers(p, r.address);
  p << ",\"name\":"sv;
  if (!r.name_found) {
    p << "null,\"name_source\":null"sv;
  } else {
    const std::string_view name = r.name;
    if (PlainAsciiPrefix(name) == name.size()) {
      // Most names: printable ASCII, whole and UTF-8 already, and most
      // hold neither a quote nor a backslash, the two that need an escape.
      const size_t first = name.find_first_not_of(' ');
      const std::string_view shown =
          first == std::string_view::npos
              ? std::string_view()
              : name.substr(first, name.find_last_not_of(' ') - first + 1);
      if (shown.size() <= kPlainNameBytes && shown.find('"') == std::string_view::npos &&
          shown.find('\\') == std::string_view::npos) {
        p << '"' << shown << '"';
      } else {
        p.AppendTo(out);
        AppendJsonString(out, shown);
      }
    } else {
      p.AppendTo(out);
      AppendJsonString(out, TrimBlanks(TextAsUtf8(r.name, kNameWidth)));
    }
    p << ",\"name_source\":"sv;
    // One of the program's own few words: plain, but it is checked.
    const std::string_view source = r.name_source;
    if (source.size() <= kPlainNameBytes && std::all_of(source.begin(), source.end(), [](char c) {
          return kPlainInJson[static_cast<unsigned char>(c)];
        })) {
      p << '"' << source << '"';
    } else {
      p.AppendTo(out);
      AppendJsonString(out, source);
    }
  }
  p << ",\"oldest\":\""sv;
  p.RightAligned(r.oldest.year, 4, '0');
  p << '-';
  p.RightAligned(r.oldest.month, 2, '0');
  p << '-';
  p.RightAligned(r.oldest.day, 2, '0');
  p << "\",\"oldest_days\":"sv;
  p.Number(r.oldest_days);
  p << ",\"bytes\":"sv;
  p.Number(r.bytes);
  p << ",\"files\":"sv;
  p.Number(r.files);
  p << ",\"flavours\":["sv;
  for (size_t i = 0; i < r.flavours.size(); ++i) {
    if (i) p << ',';
    const char f = r.flavours[i];
    if (kPlainInJson[static_cast<unsigned char>(f)]) {
      p << '"' << f << '"';
      // However many letters an address has, the piece keeps room for the
      // rest of the record.
      if (p.size() > 512) p.AppendTo(out);
    } else {
      p.AppendTo(out);
      AppendJsonString(out, std::string_view(&f, 1));
    }
  }
  p << ']';
  if (Unlocked(r)) {
    p << kUnlocked;
  } else {
    p.AppendTo(out);
    AppendBusyCallHold(out, r);
  }
  p << ",\"oversize\":"sv;
  p.Bool(r.oversize);
  p << ",\"stale\":"sv;
  p.Bool(r.stale);
  if (Untried(r)) {
    p << kUntried;
  } else {
    p.AppendTo(out);
    AppendWaiting(out, r);
  }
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
  if (NoneMissing(r)) {
    p << kNoneMissing;
    p.AppendTo(out);
  } else {
    p.AppendTo(out);
    AppendMissing(out, r);
  }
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
  AddressMembers(p, r.address);
  p.AppendTo(out);
  AppendBusyCallHold(out, r);
  AppendWaiting(out, r);
  AppendMissing(out, r);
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
