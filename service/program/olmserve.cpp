// OLMSERVE: the service process. Everything it does is in the service
// library; see service/service_main.h. It takes no arguments but a request
// for its usage.
#include <cstdio>

#include "foundation/help_option.h"
#include "service/service_main.h"

namespace {

const char kUsage[] =
    "Usage: olmserve\n"
    "The organizer's service: lends shared buffers, brokers every request, keeps\n"
    "the active notes and posts due reminders. It is started by startolm or by\n"
    "the client (which starts the reporter, which starts the service) and runs\n"
    "detached with its keeper; stop it with stopolm. Its database is $ZORVELDB,\n"
    "its log OLMServe.LOG in $ZORVEL_LOGDIR.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (olm::IsHelpOption(argv[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  return olm::ServiceMain();
}
