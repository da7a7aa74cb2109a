/*
 * Keeps one process-wide copy of the registered service table, whose calls stay null until
 * SetDialogServices replaces it whole.
 */
#include "client/toolkit/dialog_services.h"

namespace olm {
namespace {
DialogServices& Registered() {
  static DialogServices services;
  return services;
}
}  // namespace

void SetDialogServices(const DialogServices& services) { Registered() = services; }

const DialogServices& GetDialogServices() { return Registered(); }

}  // namespace olm
