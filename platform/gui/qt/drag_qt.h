// Drags from other programs arriving at a surface as Qt drag events: the
// files of the drag (file URLs; text files by their MIME type) go to the
// layer's windows as drag items (drag_external.h). The Ctrl and Shift keys
// choose copy and move as in the layer's own drags; the target's answer
// decides whether Qt is told the drop would be taken, and with which
// action.
#ifndef PLATFORM_GUI_QT_DRAG_QT_H_
#define PLATFORM_GUI_QT_DRAG_QT_H_

#include <vector>

#include "platform/gui/services/drag_external.h"
#include "platform/gui/core/pm_types.h"

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace gui::qt {

// The files a drag carries (none when it carries no local files).
std::vector<gui::ExternalDragFile> FilesOfDrag(const QMimeData* mime);

// `desktop` is the pointer in the layer's desktop coordinates. Both
// accept or ignore the event.
void HandleExternalDragMove(QDragMoveEvent* e, POINTL desktop);
void HandleExternalDragLeave();
void HandleExternalDrop(QDropEvent* e, POINTL desktop);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_DRAG_QT_H_
