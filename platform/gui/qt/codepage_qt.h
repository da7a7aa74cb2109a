// Code page 437 texts as Qt strings, for every place where a program's text
// meets Qt (controls, titles, the clipboard, drawing).
#ifndef PLATFORM_GUI_QT_CODEPAGE_QT_H_
#define PLATFORM_GUI_QT_CODEPAGE_QT_H_

#include <QString>
#include <string>
#include <string_view>

#include "platform/gui/core/codepage437.h"

namespace gui::qt {

QString FromCp437(std::string_view cp437, Cp437Controls controls = Cp437Controls::kKeepLineControls);
// Characters the code page lacks become `replacement`.
std::string ToCp437(const QString& text, char replacement = '?');

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_CODEPAGE_QT_H_
