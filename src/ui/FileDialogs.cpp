// File open and save dialogs (see FileDialogs.h).
#include "ui/FileDialogs.h"
#include <QFileDialog>
#include <QFileInfo>

namespace dialogs {

namespace {
Chooser& chooser() {
    // Built on first use and empty until setChooser fills it, so openFile and saveFile test it
    // before calling it.
    static Chooser c;
    return c;
}
}  // namespace

void setChooser(Chooser c) { chooser() = std::move(c); }

QString openFile(QWidget* parent, const FileRequest& request) {
    if (chooser()) return chooser()(request);
    return QFileDialog::getOpenFileName(parent, request.title, request.folder, request.filter);
}

QString saveFile(QWidget* parent, FileRequest request) {
    request.save = true;
    QString path = chooser() ? chooser()(request)
                             : QFileDialog::getSaveFileName(parent, request.title, request.folder, request.filter);
    // Only a name with no suffix gets one: with "var", "plant" becomes "plant.var" while
    // "plant.txt" stays. A cancelled dialog's empty path stays empty.
    if (!path.isEmpty() && !request.suffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + request.suffix;
    return path;
}

}  // namespace dialogs
