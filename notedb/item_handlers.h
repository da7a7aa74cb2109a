// The keeper's handlers of item requests: AddItem (32), UpdateItem (33),
// DeleteItem (34), and the queries ReadItem (35) and MatchItem (36, 37;
// 38 searches backwards), which reply with ItemReply (42).
//
// The item is taken from the request's payload, bounded by the buffer's
// real size: an item never claims more bytes than its buffer holds (the
// database layer refuses such an item). A query's answer longer than a
// one-note buffer travels in a buffer of its own length.
#ifndef NOTEDB_ITEM_HANDLERS_H_
#define NOTEDB_ITEM_HANDLERS_H_

#include "notedb/keeper_request.h"
#include "notedb/keeper_state.h"

namespace notedb {

int HandleAddItem(const KeeperRequest& request, RequestFlags* flags);
int HandleUpdateItem(const KeeperRequest& request, RequestFlags* flags);
int HandleDeleteItem(const KeeperRequest& request, RequestFlags* flags);
// Replies with the request's buffer, or with a larger one (the request's
// buffer is then given back). Either way the request's buffer is no longer
// ours afterwards. 0 or the failure (logged).
int HandleItemQuery(KeeperRequest& request);

}  // namespace notedb

#endif  // NOTEDB_ITEM_HANDLERS_H_
