/*
 * Fixes the names by which processes reach each other's queues and semaphores, and the service and
 * the connect and disconnect codes that belong to a role. Queue names come from the kind of queue,
 * the role and, for some roles, the process id; semaphore names are built on top of queue names.
 */
#include "foundation/queue_names.h"

#include <gtest/gtest.h>

#include "foundation/roles.h"

namespace olm {
namespace {

struct QueueNameCase {
  int kind;
  Role role;
  int pid;
  const char* name;
};

TEST(QueueNames, TableOfRolesAndKinds) {
  // The two services use one fixed name for both kinds of queue. Keepers, the reporter and the net
  // agent take requests under a fixed name but responses under B and their pid, so a keeper with
  // pid 12 has B12. Clients and the builder have no fixed name: client 4021 uses A4021 and B4021.
  const QueueNameCase cases[] = {
      {kRequestQueue, kRoleService, 12, "\\QUEUES\\OLMSERVE"},
      {kResponseQueue, kRoleService, 12, "\\QUEUES\\OLMSERVE"},
      {kRequestQueue, kRoleNetService, 12, "\\QUEUES\\OLMSERVE\\NET"},
      {kResponseQueue, kRoleNetService, 12, "\\QUEUES\\OLMSERVE\\NET"},
      {kRequestQueue, kRoleKeeper, 12, "\\QUEUES\\OLMKEEP"},
      {kResponseQueue, kRoleKeeper, 12, "\\QUEUES\\B12"},
      {kRequestQueue, kRoleNetKeeper, 77, "\\QUEUES\\OLMKEEP\\NET"},
      {kResponseQueue, kRoleNetKeeper, 77, "\\QUEUES\\B77"},
      {kRequestQueue, kRoleReporter, 3, "\\QUEUES\\OLMREP"},
      {kResponseQueue, kRoleReporter, 3, "\\QUEUES\\B3"},
      {kRequestQueue, kRolePrinter, 3, "\\QUEUES\\OLMPRINT"},
      {kRequestQueue, kRoleAgent, 3, "\\QUEUES\\OLMAGENT"},
      {kRequestQueue, kRoleNetAgent, 3, "\\QUEUES\\OLMAGENT\\NET"},
      {kResponseQueue, kRoleNetAgent, 3, "\\QUEUES\\B3"},
      {kRequestQueue, kRoleClient, 4021, "\\QUEUES\\A4021"},
      {kResponseQueue, kRoleClient, 4021, "\\QUEUES\\B4021"},
      {kRequestQueue, kRoleBuilder, 9, "\\QUEUES\\A9"},
      {kRequestQueue, kRoleNetClient2, 65535, "\\QUEUES\\A65535"},
  };
  for (const auto& c : cases) {
    std::string name;
    EXPECT_EQ(MakeQueueName(&name, c.kind, c.role, c.pid), 0);
    EXPECT_EQ(name, c.name) << "kind " << c.kind << " role " << c.role;
    // Strictly less, so that a terminating zero still fits into kQueueNameSize.
    EXPECT_LT(name.size(), static_cast<size_t>(kQueueNameSize));
  }
}

TEST(QueueNames, SemaphoreNamesFollowTheQueue) {
  std::string name;
  EXPECT_EQ(MakeSemaphoreName(&name, kRequestQueue, kRoleClient, 4021), 0);
  EXPECT_EQ(name, "\\SEM32\\QUEUES\\A4021");
  MakeSemaphoreName(&name, kRequestQueue, kRoleKeeper, 1);
  EXPECT_EQ(name, "\\SEM32\\QUEUES\\OLMKEEP");
  // The same prefix "\\SEM32" goes in front of a finished queue name, so both ways give matching
  // names.
  EXPECT_EQ(MakeSemaphoreNameFromQueue("\\QUEUES\\OLMSERVE\\NET", &name), 0);
  EXPECT_EQ(name, "\\SEM32\\QUEUES\\OLMSERVE\\NET");
}

TEST(Roles, ServiceAndCodesByRole) {
  EXPECT_TRUE(IsServiceRole(1));
  EXPECT_TRUE(IsServiceRole(27));
  EXPECT_FALSE(IsServiceRole(28));
  for (Role r : {28, 31, 32, 40}) EXPECT_EQ(ServiceRoleFor(r), kRoleNetService) << r;
  for (Role r : {1, 2, 4, 5, 14, 27}) EXPECT_EQ(ServiceRoleFor(r), kRoleService) << r;

  struct {
    Role role;
    int connect, disconnect;
  } codes[] = {{2, 56, 51}, {28, 56, 51}, {4, 58, 53}, {10, 57, 52}, {14, 68, 69},
               {40, 68, 69}, {1, 55, 5},  {27, 55, 5},  {5, 55, 5},   {6, 55, 5}};
  // Roles of different services can share codes: 2 and 28 both have 56 and 51, 14 and 40 both 68
  // and 69.
  for (const auto& c : codes) {
    EXPECT_EQ(ConnectCodeForRole(c.role), c.connect) << c.role;
    EXPECT_EQ(DisconnectCodeForRole(c.role), c.disconnect) << c.role;
  }
}

}  // namespace
}  // namespace olm
