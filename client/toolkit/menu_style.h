// The menu style flag: 1 (at start) for the action bar of menu 1000, 0 for
// the classic action bar of menu 1010. The client's context handling sets
// it, possibly on the background thread; the window thread reads it.
#ifndef CLIENT_TOOLKIT_MENU_STYLE_H_
#define CLIENT_TOOLKIT_MENU_STYLE_H_

namespace olm {

bool IsTrendyMenuStyle();
// Sets the flag; true when that changed it.
bool SetTrendyMenuStyle(bool trendy);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_MENU_STYLE_H_
