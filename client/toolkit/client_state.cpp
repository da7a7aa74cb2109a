/*
 * Resets a record so that its note pointers aim inside itself; a plain copy would still point
 * here.
 */
#include "client/toolkit/client_state.h"

namespace olm {

void ResetClientState(ClientState* state, uint8_t role) {
  *state = ClientState{};
  state->role = role;
  state->editNote = &state->note;
  state->rulerNote = &state->note;
}

}  // namespace olm
