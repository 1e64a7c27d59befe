// The tab strip along the top of the main window: one tab per page, in two rows of six, and a small
// button that opens the data logger in the general page's place.
#pragma once
#include <QWidget>
#include <cstdint>

class QToolButton;
class TwoRowTabStrip;

class FrmSchermate : public QWidget {
    Q_OBJECT
public:
    explicit FrmSchermate(QWidget* parent = nullptr);

    TwoRowTabStrip* SSTab1 = nullptr;
    QToolButton* CmdOscillo = nullptr;
    // The dictionary entry reached while the captions are loaded.
    int32_t PosLingua = 0;

    // Designed height, twips (the main window keeps it when it docks the strip).
    static constexpr int AltezzaProgetto = 780;

    // Tab captions from the entries after "[FrmSchermate]", tab i from entry marker + 1 + i.
    void CaricaLingua();
    void Form_Load();
    void Form_Resize();
    // The page of a tab: tab t selects page t for 0..9, tab 10 the logger page.
    void SSTab1_Click();
    void CmdOscillo_Click();
    void Form_KeyUp(int keyCode, int shift);

    // The page a tab selects; -1 for no page.
    static int32_t PaginaDellaScheda(int tab);
    // The tab that stands for a page (the free map is reached from the map's tab); -1 for none.
    static int SchedaDellaPagina(int32_t pagina);
    // Shows the page in view as the current tab, without selecting it again.
    void MostraPagina(int32_t pagina);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
