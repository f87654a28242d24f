// SPDX-License-Identifier: MIT
#include "outbound/hygiene_names.h"

#include "outbound/by_design.h"
#include "outbound/item_names.h"

namespace quorvel {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string_view HygieneKindWord(HygieneKind kind) {
  switch (kind) {
    case HygieneKind::kNotListed: return "not-listed";
    case HygieneKind::kBadName: return "bad-name";
    case HygieneKind::kEmpty: return "empty";
    case HygieneKind::kStaleLock: return "stale-lock";
    case HygieneKind::kAllGone: return "all-gone";
    case HygieneKind::kUnconfigured: return "unconfigured";
  }
  return "";
}

std::string_view HygieneAdvice(HygieneKind kind) {
  switch (kind) {
    case HygieneKind::kNotListed: return "no flow file lists it: list it in one, or remove it";
    case HygieneKind::kBadName: return "the mailer never sends it: rename or remove it";
    case HygieneKind::kEmpty: return "it holds nothing: remove it";
    case HygieneKind::kStaleLock: return "no session holds it: remove it if no mailer runs";
    case HygieneKind::kAllGone: return "nothing it lists is there: remove it";
    case HygieneKind::kUnconfigured: return "add a zone area line for it";
  }
  return "";
}

NameClass ClassOfName(std::string_view name, bool in_zone_directory) {
  if (KindOfItem(name, in_zone_directory) != ItemKind::kNone) return NameClass::kItem;
  if (ByDesignFileOf(name)) return NameClass::kByDesign;
  if (IsMailBundleName(name)) return NameClass::kMail;
  if (name.size() > 8) {
    bool hex = true;
    for (size_t i = 0; i < 8 && hex; ++i) hex = IsHexDigit(name[i]);
    if (hex) return NameClass::kBadName;
  }
  return NameClass::kOther;
}

}  // namespace quorvel
