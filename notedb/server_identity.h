// This server's identity: the id kept in its identity item (a server
// profile item, itemId 17, itemNumber 1, whose ProfileValue carries the id
// at offset 4).
#ifndef NOTEDB_SERVER_IDENTITY_H_
#define NOTEDB_SERVER_IDENTITY_H_

#include <cstddef>
#include <cstdint>

namespace notedb {

// Returns this server's id: the one known already; else the one of the
// identity item (looked up once unless `create` is set); else, with
// `create`, a new identity item is stored and sent to the service (request
// 104) with the id taken from the u32 at offset 12 of the given profile
// value (`profile`, `size` bytes; not in the network role) or from the
// service's next item number. 0 when there is none.
uint32_t SetThisServerId(const uint8_t* profile, size_t size, bool create);

// For tests: forgets the id and the look-up.
void ResetServerIdForTesting();

}  // namespace notedb

#endif  // NOTEDB_SERVER_IDENTITY_H_
