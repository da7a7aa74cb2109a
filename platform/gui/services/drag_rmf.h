// Reading the type and rendering-mechanism lists of a drag item.
//
// A type list is "true type,other type,..."; blanks around the commas do not
// count. A mechanism and format list (RMF) is a comma-separated list of
// pairs "<mechanism,format>" and cross products "(m1,m2,...)x(f1,f2,...)",
// in which every mechanism goes with every format. The first pair is the
// item's native one.
#ifndef PLATFORM_GUI_SERVICES_DRAG_RMF_H_
#define PLATFORM_GUI_SERVICES_DRAG_RMF_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gui {

using RenderPair = std::pair<std::string, std::string>;  // mechanism, format

// The types in order; empty names are dropped.
std::vector<std::string> SplitDragTypes(std::string_view list);

// The pairs in order; false (and no pairs) for a list that does not parse.
bool ParseRenderList(std::string_view list, std::vector<RenderPair>* pairs);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_RMF_H_
