// The port-search window (see FrmRicercaPorta.h).
#include "comm/FrmRicercaPorta.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include <QFrame>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include "platform/Timer.h"

namespace {
// Light blue, the colour of the moving bar.
constexpr uint32_t ColoreBarra = 16761024;
}  // namespace

FrmRicercaPorta::FrmRicercaPorta(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    FrmReading = new QFrame(this);
    FrmReading->setFrameShape(QFrame::StyledPanel);
    LblReading_n = new QLabel(FrmReading);
    LblReading_n->setFrameShape(QFrame::Box);
    ShpReading = new Shape(FrmReading);
    ShpReading->setBackStyle(1);
    ShpReading->setBackColor(ColoreBarra);
    ShpReading->setBorderColor(ColoreBarra);
    LblTitolo = new QLabel(FrmReading);
    // The line starts half-way down the track, so that it reads across the middle of the bar.
    LblTitolo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblTitolo->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = LblTitolo->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    LblTitolo->setFont(f);
    CmdStop = new QPushButton(this);
    // Tall enough that, placed under the frame as the layout does, it clears the frame's edge.
    geom::place(CmdStop, 0, 0, 1800, 555);
    CmdStop->setCursor(Qt::ArrowCursor);
    LblNote = new QLabel(this);
    LblNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LblNote->setWordWrap(true);   // a device's name can be long (/dev/serial/by-id/...)
    QFont n = LblNote->font();
    n.setPointSizeF(n.pointSizeF() * 1.2);
    n.setBold(true);
    LblNote->setFont(n);
    Timer1 = new platform::Timer(this);
    Timer1->setInterval(100);
    connect(Timer1, &platform::Timer::timeout, this, [this] { Timer1_Timer(); });
    connect(CmdStop, &QPushButton::clicked, this, [this] { CmdStop_Click(); });
    Form_Load();
}

void FrmRicercaPorta::Form_Load() {
    CaricaLingua();
    CmdStop->setVisible(true);
    LblTitolo->setText(QString());
    LblNote->setText(QString());
    ModMain::ImpostaFontForm(this);
}

void FrmRicercaPorta::CaricaLingua() { CmdStop->setText(Lingue.Voce(50)); }

void FrmRicercaPorta::Form_Resize() {
    using geom::place;
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    place(FrmReading, 30, H / 2 - 1200, W - 120, 1500);
    const double FW = geom::widthTw(FrmReading), FH = geom::heightTw(FrmReading);
    place(LblReading_n, 150, 240, FW - 300, FH - 450);
    place(LblTitolo, 150, geom::heightTw(LblReading_n) / 2.0, FW - 300, FH - 450);
    place(ShpReading, 195, 285, 375, FH - 540);
    const double larghezzaStop = geom::widthTw(CmdStop), altezzaStop = geom::heightTw(CmdStop);
    place(CmdStop, geom::twips(FrmReading->x()) + FW / 2 - larghezzaStop / 2,
          geom::twips(FrmReading->y()) + altezzaStop + 975, larghezzaStop, altezzaStop);
    // The notes take the room down to the window's bottom: several long ones come together (an unfinished
    // update, a port in use, a unit that cannot be read), longer in some languages.
    const double altoNote = geom::twips(CmdStop->y()) + altezzaStop + 240;
    place(LblNote, geom::twips(FrmReading->x()) + 150, altoNote, FW - 300, std::max(1500.0, H - altoNote - 60));
    // The text is drawn over the bar.
    LblTitolo->raise();
}

void FrmRicercaPorta::Timer1_Timer() {
    const int larghezza = geom::widthTw(ShpReading);
    const int traccia = geom::widthTw(LblReading_n);
    const int nuova = larghezza < traccia - 90 ? larghezza + 60 : 30;
    ShpReading->resize(geom::px(nuova), ShpReading->height());
}

void FrmRicercaPorta::CmdStop_Click() { ModMain::FlagLavoraScollegato = 1; }

void FrmRicercaPorta::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}
