#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "view/document_layout.h"

namespace vestibar {

// What a call was and how it ended, as its status tells: the summary counts the calls by these,
// and the page marks its rows with them.

// A call's kind, from the type letter that begins its status: V, R, T or none.
enum class CallKind { kVoice, kReceivedFax, kSentFax, kOther };
inline constexpr std::size_t kCallKinds = 4;
inline constexpr std::array<CallKind, kCallKinds> kAllCallKinds = {
    CallKind::kVoice, CallKind::kReceivedFax, CallKind::kSentFax, CallKind::kOther};

// "voice", "fax received", "fax sent", "other".
std::string_view kindName(CallKind kind);
CallKind kindOf(const CallEntry& call);
// The name of the call's result, after the type letter and "-": OK, BUSY, NOCARR.
std::string_view resultOf(const CallEntry& call);
// Whether the call is a fax, received or sent, whose result is not OK. Other calls do not fail:
// a voice call's USRABT is the caller hanging up, the end of every message.
bool isFailedFax(CallKind kind, std::string_view result);
bool isFailedFax(const CallEntry& call);

}  // namespace vestibar
