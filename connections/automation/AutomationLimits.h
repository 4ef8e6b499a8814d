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

// What all clients together may hold, so that many clients cannot take from the devices and their links
// what those need: descriptors above all (every Application holds one), threads, memory.
inline constexpr int kMaxPendingCallsTotal = 4096;
// Connects asked of a device or waiting for their link: each one holds a link.
inline constexpr int kMaxConnectsTotal = 32;
// The Applications of all clients together: a quarter of the open-file limit (`openFiles`, the soft limit
// of this process when 0), at least 16 and at most 4096. The rest stays for devices, links and the GUI.
int AutomationApplicationsTotal(long openFiles = 0);

// The longest texts the objects take, in characters: a text to send may be as long as a client's queue of
// received text; paths, calls, texts waited for and property values are short.
inline constexpr qsizetype kMaxSendTextArgument = 1024 * 1024;
inline constexpr qsizetype kMaxShortArgument = 64 * 1024;

inline constexpr const char* kAutomationLimitError = "org.freedesktop.DBus.Error.LimitsExceeded";

} // namespace quarn
