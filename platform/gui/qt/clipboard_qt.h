// The layer's clipboard on Qt's clipboard: text as text (code page 437 <->
// Unicode), every other format as bytes under a private MIME type
// "application/x-vexmoor-clipboard-<name>" (the name with every byte outside
// A-Z a-z 0-9 . _ - written as %XX).
//
// Qt's headless platforms (offscreen, minimal) keep their clipboard inside
// the process, so there the layer uses the runtime directory's clipboard
// file instead (ClipboardReachForPlatform).
#ifndef PLATFORM_GUI_QT_CLIPBOARD_QT_H_
#define PLATFORM_GUI_QT_CLIPBOARD_QT_H_

#include <QString>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/clipboard_contents.h"

class QMimeData;

namespace gui::qt {

gui::Backend::ClipboardReach ClipboardReachForPlatform(const QString& platform_name);

QString ClipboardMimeType(const std::string& format_name);
// The format name of one of our MIME types; false for any other type.
bool FormatNameOfMimeType(const QString& mime, std::string* format_name);

// Filling and reading MIME data (also for tests).
void ContentsToMimeData(const gui::ClipboardContents& contents, QMimeData* mime);
void ContentsFromMimeData(const QMimeData& mime, gui::ClipboardContents* contents);

// Qt's clipboard (the application's thread only).
bool SetQtClipboardContents(const gui::ClipboardContents& contents);
bool QueryQtClipboardContents(gui::ClipboardContents* contents);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_CLIPBOARD_QT_H_
