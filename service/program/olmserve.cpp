// OLMSERVE: the service process. Everything it does is in the service
// library; see service/service_main.h.
#include "service/service_main.h"

int main() { return olm::ServiceMain(); }
