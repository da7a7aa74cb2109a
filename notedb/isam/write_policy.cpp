/*
 * Holds the one write policy in use; the pointer is never null, since installing nullptr selects
 * the keeper's policy.
 */
#include "notedb/isam/write_policy.h"

namespace isam {
namespace {

KeeperWritePolicy g_keeperPolicy;
WritePolicy* g_policy = &g_keeperPolicy;

}  // namespace

WritePolicy* GetWritePolicy() { return g_policy; }

WritePolicy* SetWritePolicy(WritePolicy* policy) {
  WritePolicy* previous = g_policy;
  g_policy = policy != nullptr ? policy : &g_keeperPolicy;
  return previous;
}

}  // namespace isam
