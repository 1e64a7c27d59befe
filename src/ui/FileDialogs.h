// File open and save dialogs as the windows ask for them: the GUI shows the platform dialog, tests
// answer through a chooser of their own.
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace dialogs {

struct FileRequest {
    bool save = false;
    QString title;
    QString folder;    // where the dialog starts
    QString filter;    // e.g. "Configuration (*.var)"
    QString suffix;    // added to a saved name that has none, e.g. "var"
};

// Returns the chosen path, or the empty text when the user cancelled.
using Chooser = std::function<QString(const FileRequest&)>;
void setChooser(Chooser c);   // an empty chooser restores the platform dialog

QString openFile(QWidget* parent, const FileRequest& request);
QString saveFile(QWidget* parent, FileRequest request);

}  // namespace dialogs
