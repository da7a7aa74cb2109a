// Minimal bodies of the toolkit routines the client calls before the
// toolkit offers them (see toolkit_pending.h). They keep to the behaviour
// the client relies on and nothing more.
#include "client/app/toolkit_pending.h"

#include "client/toolkit/colour_scheme.h"

namespace olm {


LONG SchemeColorRgb(HPS hps, int area, int role) {
  const LONG value = GetSchemeColor(area, role);
  return value > 15 ? value : GpiQueryRGBColor(hps, 0, value);
}

}  // namespace olm
