#pragma once

#include <QString>

namespace quarn {

// What one client (one bus connection) may hold at a time. A client past a limit gets
// org.freedesktop.DBus.Error.LimitsExceeded for that call; what it holds already is left alone.
inline constexpr int kMaxApplicationsPerClient = 64;
// Calls not yet answered: waits for text, reads, connects.
inline constexpr int kMaxPendingCallsPerClient = 256;
// Own-call collections kept per Application; the oldest goes when a new one is made.
inline constexpr int kMaxMyCallsPerApplication = 16;

// The longest texts the objects take, in characters: a text to send may be as long as a client's queue of
// received text; paths, calls, texts waited for and property values are short.
inline constexpr qsizetype kMaxSendTextArgument = 1024 * 1024;
inline constexpr qsizetype kMaxShortArgument = 64 * 1024;

inline constexpr const char* kAutomationLimitError = "org.freedesktop.DBus.Error.LimitsExceeded";

} // namespace quarn
