// Drags from other programs arriving at a surface as Qt drag events.
#include "platform/gui/qt/drag_qt.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace gui::qt {
namespace {

USHORT SupportedOps(Qt::DropActions actions) {
  USHORT ops = 0;
  if (actions & Qt::CopyAction) ops |= DO_COPYABLE;
  if (actions & Qt::MoveAction) ops |= DO_MOVEABLE;
  if (actions & Qt::LinkAction) ops |= DO_LINKABLE;
  return ops;
}

USHORT Operation(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  if (ctrl && shift) return DO_LINK;
  if (ctrl) return DO_COPY;
  if (shift) return DO_MOVE;
  return DO_DEFAULT;
}

// The target's operation as Qt's action (a target that names none copies).
Qt::DropAction ActionOf(USHORT operation) {
  switch (operation) {
    case DO_MOVE:
      return Qt::MoveAction;
    case DO_LINK:
      return Qt::LinkAction;
    default:
      return Qt::CopyAction;
  }
}

// Answers Qt: taken only when the target said DOR_DROP with an action the
// other program allows.
bool Answer(QDropEvent* e, ULONG answer) {
  const Qt::DropAction action = ActionOf(HIUSHORT(answer));
  if (LOUSHORT(answer) == DOR_DROP && (e->possibleActions() & action)) {
    e->setDropAction(action);
    e->accept();
    return true;
  }
  e->ignore();
  return false;
}

}  // namespace

std::vector<gui::ExternalDragFile> FilesOfDrag(const QMimeData* mime) {
  std::vector<gui::ExternalDragFile> files;
  if (!mime || !mime->hasUrls()) return files;
  QMimeDatabase types;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    gui::ExternalDragFile f;
    f.path = path.toStdString();
    f.text = types.mimeTypeForFile(path).inherits(QStringLiteral("text/plain"));
    files.push_back(std::move(f));
  }
  return files;
}

void HandleExternalDragMove(QDragMoveEvent* e, POINTL desktop) {
  const ULONG answer = gui::ExternalDragOver(FilesOfDrag(e->mimeData()), SupportedOps(e->possibleActions()),
                                             desktop, Operation(e->modifiers()));
  Answer(e, answer);
}

void HandleExternalDragLeave() { gui::IncomingDragLeave(); }

void HandleExternalDrop(QDropEvent* e, POINTL desktop) {
  // The drop's own position and keys decide (the last move may be older).
  const ULONG answer = gui::ExternalDragOver(FilesOfDrag(e->mimeData()), SupportedOps(e->possibleActions()),
                                             desktop, Operation(e->modifiers()));
  if (!Answer(e, answer)) {
    gui::IncomingDragLeave();
    return;
  }
  if (!gui::IncomingDrop(desktop, Operation(e->modifiers()))) e->ignore();
}

}  // namespace gui::qt
