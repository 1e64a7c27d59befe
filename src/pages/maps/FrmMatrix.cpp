// The correction-map page (pages 6 and 11).
#include "pages/maps/FrmMatrix.h"
#include "comm/MDIFrm.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>

namespace {
int ConSegno(uint8_t b) { return b > 127 ? b - 256 : b; }

void ScriviCella(QTableWidget* g, int riga, int colonna, int valore) {
    auto* item = g->item(riga, colonna);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        g->setItem(riga, colonna, item);
    }
    item->setText(QString::number(valore));
}
}  // namespace

FrmMatrix::FrmMatrix(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 6);
    GrdInj = new QTableWidget(24, 25, this);
    GrdInj->horizontalHeader()->hide();
    GrdInj->verticalHeader()->hide();
    GrdInj->horizontalHeader()->setDefaultSectionSize(34);
    GrdInj->verticalHeader()->setDefaultSectionSize(20);
    GrdInj->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChkAbilitaAll = new QCheckBox(this);
    ChkFreeT = new QCheckBox(this);
    ChkAbilitaAll->setGeometry(0, 0, 0, 0);
    ChkFreeT->setGeometry(0, 0, 0, 0);
    GrdInj->setGeometry(12, 44, 34 * 25 + 4, 20 * 24 + 4);
    connect(ChkFreeT, &QCheckBox::clicked, this, [this] { ChkFreeT_Click(); });
    // The band and column marks of the band grid start from these until the unit's own are read.
    const uint8_t marche[5] = {8, 21, 10, 15, 20};
    std::copy(std::begin(marche), std::end(marche), ModBlck::ParametriMappa.begin());
    CaricaLingua();
}

void FrmMatrix::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 6);
    ModMain::ImpostaFontForm(this);
}

void FrmMatrix::CambiaTipoGriglia(int32_t pagina) {
    TipoMat = pagina == PaginaMappaLibera ? 1 : 0;
    if (TipoMat == 0 && ChkAbilitaAll->isChecked())
        CaricaMatriceInGrigliaAll(GrdInj, ModBlck::MappaCorrezione, ModBlck::MappaObd);
    else
        CaricaMatriceInGriglia(GrdInj, ModBlck::MappaCorrezione);
    AbilitaTasti();
}

void FrmMatrix::AbilitaTasti() { GrdInj->setEnabled(true); }

void FrmMatrix::CaricaMatriceInGriglia(QTableWidget* Grd, const Mappa& MatX) {
    if (!Grd) return;
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c) ScriviCella(Grd, r + 1, c + 1, ConSegno(MatX[r][c]));
}

void FrmMatrix::CaricaMatriceInGrigliaAll(QTableWidget* Grd, const Mappa& MatX, const Mappa& MatY) {
    if (!Grd) return;
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 24; ++c) ScriviCella(Grd, r + 1, c + 1, ConSegno(MatX[r][c]) + ConSegno(MatY[r][c]));
}

void FrmMatrix::VisualizzaPuntoMatrice(int32_t rw, int32_t cl) {
    rw = std::clamp(rw, 0, 22);
    cl = std::clamp(cl, 0, 23);
    GrdInj->setCurrentCell(rw + 1, cl + 1);
}

void FrmMatrix::ChkFreeT_Click() {
    if (MDIFrm* mdi = MDIFrm::Istanza())
        mdi->SelezioneScheda(ChkFreeT->isChecked() ? PaginaMappaLibera : PaginaMappaFasce);
}
