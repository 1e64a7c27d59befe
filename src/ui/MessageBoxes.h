// The GUI's presenter of the core's message boxes: a QMessageBox with the box's text, title,
// buttons and icon.
#pragma once
#include "platform/UserPrompt.h"

namespace ui {

// Shows one box modally and returns the button the user chose (Escape or the close box give the
// box's safe answer: Cancel, No or Abort where offered).
prompt::Answer showMessageBox(const prompt::Box& box);

// Makes every prompt::show of the program a real message box.
void installMessageBoxPresenter();

// Shows a notice: the box comes up over the main window and the call returns at once; it closes
// with its button, or with the main window. A notice whose key names one still open replaces that
// one's text and raises it instead; once the open one is closed, the next opens a box of its own.
void showNotice(const prompt::Box& box);

// Makes every prompt::notify of the program such a box.
void installNoticePresenter();

// Whether the notice shown with this key is still open (the user has not closed it yet).
bool noticeOpen(const QString& key);
// Closes the notice shown with this key, if it is still open (a box that says the same takes its place).
void closeNotice(const QString& key);

}  // namespace ui
