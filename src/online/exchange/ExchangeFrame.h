#pragma once

// What the program and its exchange helper (tallowby-exchange) say to each other over the
// helper's standard input and output. Plain C++, so that the helper links nothing of Qt.
//
// Each message is a run of fields, each field its length in decimal digits, ":", the bytes and
// ",", so that any bytes (a form body, a reply) pass unchanged and a message cut short or padded
// out is told apart from a whole one.
//
// The request: address, time-out in milliseconds, extra certificate-authority file (may be
// empty), form body. The answer: "reply", content type, body; or "failure", message.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// The largest field either side accepts: a request's form body or a reply of 1 MiB fit well
// within it, and an answer that claims more is garbage rather than a reason to keep reading.
inline constexpr std::size_t maxFieldBytes = 8 * 1024 * 1024;

inline constexpr std::string_view replyKind = "reply";
inline constexpr std::string_view failureKind = "failure";

std::string Frame(const std::vector<std::string>& fields);

// The fields of a whole message; nothing when the bytes are not exactly a run of well-formed
// fields (a length with a leading zero, a sign or no digits, a field over maxFieldBytes, a
// missing ",", anything after the last field).
std::optional<std::vector<std::string>> Unframe(std::string_view bytes);

} // namespace exchange
