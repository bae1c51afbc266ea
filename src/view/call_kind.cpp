/*
 * Reads a call's kind and result out of its status text, and from the two decides whether a fax
 * failed.
 */
#include "view/call_kind.h"

namespace vestibar {

std::string_view kindName(CallKind kind) {
  switch (kind) {
    case CallKind::kVoice:
      return "voice";
    case CallKind::kReceivedFax:
      return "fax received";
    case CallKind::kSentFax:
      return "fax sent";
    case CallKind::kOther:
      break;
  }
  return "other";
}

CallKind kindOf(const CallEntry& call) {
  const std::string_view status = call.status;
  // The size is tested first because status[1] is read next; a letter without "-" behind it gives
  // no kind.
  if (status.size() < 2 || status[1] != '-') return CallKind::kOther;
  switch (status[0]) {
    case 'V':
      return CallKind::kVoice;
    case 'R':
      return CallKind::kReceivedFax;
    case 'T':
      return CallKind::kSentFax;
    default:
      return CallKind::kOther;
  }
}

std::string_view resultOf(const CallEntry& call) {
  std::string_view status = call.status;
  const std::size_t dash = status.find('-');
  if (dash == std::string_view::npos) return {};
  status.remove_prefix(dash + 1);
  // Without a blank, find gives npos and the whole rest is taken: "T-BUSY  " and "T-BUSY" both
  // give "BUSY".
  return status.substr(0, status.find(' '));
}

bool isFailedFax(CallKind kind, std::string_view result) {
  // An empty result, as from "R-", counts as failed too.
  return (kind == CallKind::kReceivedFax || kind == CallKind::kSentFax) && result != "OK";
}

bool isFailedFax(const CallEntry& call) { return isFailedFax(kindOf(call), resultOf(call)); }

}  // namespace vestibar
