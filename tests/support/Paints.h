// The repaints a window's controls get: which controls the toolkit painted since the test last looked.
#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <set>
#include <string>
#include <utility>

namespace paints {

class Repaints : public QObject {
public:
    // Watches `window` (shown) and every control inside it.
    explicit Repaints(QWidget* window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~Repaints() override { QCoreApplication::instance()->removeEventFilter(this); }
    Repaints(const Repaints&) = delete;
    Repaints& operator=(const Repaints&) = delete;

    // Lets every repaint asked for so far happen; the controls painted since the last call, by name.
    std::set<std::string> Painted() {
        // A repaint asked for is carried out when the window's posted update request is handled.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return std::exchange(painted_, {});
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == window_ || window_->isAncestorOf(w))
                painted_.insert(w->objectName().isEmpty() ? w->metaObject()->className()
                                                          : w->objectName().toStdString());
        }
        return false;
    }

private:
    QWidget* window_;
    std::set<std::string> painted_;
};

}  // namespace paints
