// A tab strip whose tabs wrap into rows of a fixed count; the row holding the current tab is drawn
// nearest the pages, as on a tabbed dialog.
#pragma once
#include <QString>
#include <QWidget>
#include <vector>

class TwoRowTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TwoRowTabStrip(QWidget* parent = nullptr);

    int Tabs() const { return static_cast<int>(tabs_.size()); }
    void setTabs(int n);
    int TabsPerRow() const { return tabsPerRow_; }
    void setTabsPerRow(int n);
    // The current tab; setting another one emits currentChanged, setting the same one does nothing.
    int Tab() const { return current_; }
    void setTab(int t);
    // Makes a tab the current one without emitting currentChanged: for showing a choice made elsewhere.
    void showTab(int t);
    QString TabCaption(int i) const;
    void setTabCaption(int i, const QString& text);
    bool TabVisible(int i) const;
    void setTabVisible(int i, bool visible);
    // Widest a tab may be, in twips; 0 shares the width evenly among the tabs of a row.
    int TabMaxWidth() const { return tabMaxWidthTw_; }
    void setTabMaxWidth(int twips);

    // How far, in pixels, each row above the bottom one steps in from the left.
    int UpperRowIndent() const { return upperRowIndent_; }
    void setUpperRowIndent(int pixels);

    int rowCount() const;
    QRect tabRect(int i) const;   // empty for a hidden tab
    int tabAt(const QPoint& pos) const;
    QSize sizeHint() const override;

signals:
    void currentChanged(int tab);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    struct TabInfo {
        QString caption;
        bool visible = true;
    };
    int rowHeight() const;
    // Indices of the visible tabs, in order.
    std::vector<int> visibleTabs() const;

    std::vector<TabInfo> tabs_;
    int tabsPerRow_ = 6;
    int current_ = 0;
    int tabMaxWidthTw_ = 0;
    int upperRowIndent_ = 6;
};
