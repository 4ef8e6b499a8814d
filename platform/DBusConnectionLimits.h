#pragma once

namespace quarn {

// The bus library's limits of one connection, given as the library's own handle (what
// QDBusConnection::internalPointer() returns).
//
// The library stops reading a connection while the messages it has read but the program has not yet
// freed add up to more than its received-size limit (63 MiB unless set). A single call bigger than that
// is read, and reading stops until it is freed; a program that only notices readable sockets then never
// reads again, and every later call and reply on the connection is lost. The limit raised above the
// largest message a bus relays keeps one client's oversized call from deafening the connection for all.
// False when the library or its function cannot be found.
bool RaiseReceivedSizeLimit(void* busConnection, long bytes);

// The largest message the bus protocol allows (128 MiB); no bus relays a bigger one.
inline constexpr long kBusMaxMessageBytes = 128L * 1024 * 1024;

} // namespace quarn
