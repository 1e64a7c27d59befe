// The petrol-contribution parameter page (page 2): each choice sets its byte of the map parameters
// and posts the map write; the refresh after the write shows what the unit holds.
#include "pages/injectors/FrmParam.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/injectors/InjectorLogic.h"
#include "startup/ModMain.h"
#include "startup/WriteNotices.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/Shape.h"
#include "ui/WaitCursor.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

using namespace injectors;
using geom::place;

namespace {

// Turns the installer's choices on the petrol-contribution page into single bytes of
// ModBlck::ParametriMappa, and draws the page back from those bytes. The scale file's lines fill
// the lists first, because a stored byte can only be shown by finding the list item that would
// write it. A choice runs its handler, which works out the byte and passes it to scriviByte; that
// posts the map write together with the redraw to run if the change is not stored. The two ends of
// the rpm window also pass through a rule that compares the choice with the other end as stored,
// not as displayed.
constexpr int ByteStrategie = 10, ByteGiriMinimo = 11, ByteGiriDa = 12, ByteGiriA = 13, ByteTempoInj = 14,
              ByteValoreContr = 15;

// Copies the texts in list order, so an index found in the copy is valid as the combo box's
// current index.
QStringList vociDi(const QComboBox* c) {
    QStringList v;
    for (int k = 0; k < c->count(); ++k) v << c->itemText(k);
    return v;
}

// Clears every button of an exclusive group (Qt keeps one checked otherwise).
void azzeraGruppo(const std::array<QRadioButton*, 3>& gruppo) {
    // Auto-exclusivity has to be off while unchecking, since Qt refuses to uncheck the selected
    // button of an exclusive group. Afterwards the group may have no button checked, which is how
    // a strategy number without a button is shown.
    for (QRadioButton* b : gruppo) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// Gives -1 when no button is checked, a state that azzeraGruppo can leave behind; the callers then
// write nothing.
int indiceSelezionato(const std::array<QRadioButton*, 3>& gruppo) {
    for (int k = 0; k < 3; ++k)
        if (gruppo[k]->isChecked()) return k;
    return -1;
}

void errorePagina() {
    ModGlobFunct::VisualizzaErrore(QStringLiteral("RiempiCmbSwtch_Err"), QStringLiteral("Config error"), false, 9,
                                   QStringLiteral("Subscript out of range"));
}

}  // namespace

FrmParam::FrmParam(QWidget* parent) : QWidget(parent) {
    QFont grassetto = font();
    grassetto.setBold(true);
    setFont(grassetto);
    Contorno = new Shape(this);
    Contorno->setBorderStyle(1);
    Contorno->setBackStyle(0);

    // The radio buttons are exclusive among siblings, so each set needs its own group box as
    // parent. With a common parent, choosing a high-rpm strategy would clear the low-rpm one.
    FrmAltiRPM = new QGroupBox(this);
    for (auto& o : optionHigh) o = new QRadioButton(FrmAltiRPM);
    lblGiriDaA = new QLabel(FrmAltiRPM);
    lblGiriDa = new QLabel(FrmAltiRPM);
    cmbGiriDa = new QComboBox(FrmAltiRPM);
    lblGiriA = new QLabel(FrmAltiRPM);
    cmbGiriA = new QComboBox(FrmAltiRPM);
    lblTempoInjBen = new QLabel(FrmAltiRPM);
    cmbTempoInjBen = new QComboBox(FrmAltiRPM);
    lblValoreContr = new QLabel(FrmAltiRPM);
    cmbValoreContr = new QComboBox(FrmAltiRPM);
    FrmBassiRPM = new QGroupBox(this);
    for (auto& o : optionLow) o = new QRadioButton(FrmBassiRPM);
    lblGiriMinimo = new QLabel(FrmBassiRPM);
    cmbGiriMinimo = new QComboBox(FrmBassiRPM);

    // The signals clicked and activated come from the user's action and not from setChecked or
    // setCurrentIndex, so a redraw does not post writes through these connections.
    for (QRadioButton* o : optionHigh) connect(o, &QRadioButton::clicked, this, [this] { optionHigh_Click(); });
    for (QRadioButton* o : optionLow) connect(o, &QRadioButton::clicked, this, [this] { optionLow_Click(); });
    connect(cmbGiriMinimo, &QComboBox::activated, this, [this] { cmbGiriMinimo_Click(); });
    connect(cmbGiriDa, &QComboBox::activated, this, [this] { cmbGiriDa_Click(); });
    connect(cmbGiriA, &QComboBox::activated, this, [this] { cmbGiriA_Click(); });
    connect(cmbTempoInjBen, &QComboBox::activated, this, [this] { cmbTempoInjBen_Click(); });

    // The contribution strategy and value are shown but not offered.
    optionHigh[2]->setEnabled(false);
    lblValoreContr->setEnabled(false);
    cmbValoreContr->setEnabled(false);
    RiempiCmbSwtch(ModMain::RigheConfigScale);
    CaricaLingua();
}

// A key line must match exactly, and the line after it holds the items separated by "|". Under
// "[RPMperMaxPower]", a line "2000|3000" gives both window lists the items 2000 and 3000. If a key
// occurs twice, the later one replaces the items of the earlier.
void FrmParam::RiempiCmbSwtch(const QStringList& righe) {
    struct Chiave {
        const char* testo;
        std::vector<QComboBox*> liste;
        bool millisecondi;
    };
    // Lists under one key get the same items. The flag marks the line whose pieces are
    // microseconds and are shown as milliseconds, so a piece 2500 becomes 2.5 with the user's
    // decimal separator.
    const Chiave chiavi[3] = {{"[RPMperMaxPower]", {cmbGiriA, cmbGiriDa}, false},
                              {"[RPMperMinPower]", {cmbGiriMinimo}, false},
                              {"[TInjperMaxMinPower]", {cmbTempoInjBen, cmbValoreContr}, true}};
    for (int r = 0; r < righe.size(); ++r) {
        for (const Chiave& k : chiavi) {
            if (righe[r] != QLatin1String(k.testo)) continue;
            for (QComboBox* lista : k.liste) {
                // A key on the last line has no items after it. The error is reported once for
                // each of its lists, and those lists keep what they had because clear has not run
                // yet.
                if (r + 1 >= righe.size()) {
                    errorePagina();
                    continue;
                }
                lista->clear();
                for (const QString& pezzo : VociDaRiga(righe[r + 1])) {
                    if (!k.millisecondi) {
                        lista->addItem(pezzo);
                        continue;
                    }
                    const auto ms = VoceMillisecondi(pezzo);
                    if (!ms) {
                        errorePagina();   // the list keeps the items added so far
                        break;
                    }
                    lista->addItem(*ms);
                }
            }
        }
    }
}

// Entries 3 and 4 each serve both groups, so changing one of these texts changes a high-rpm and a
// low-rpm button together.
void FrmParam::CaricaLingua() {
    const QString m = QStringLiteral("[Frm_Param]");
    FrmAltiRPM->setTitle(Lingue.VoceSezione(m, 1));
    FrmBassiRPM->setTitle(Lingue.VoceSezione(m, 2));
    optionHigh[0]->setText(Lingue.VoceSezione(m, 3));
    optionLow[0]->setText(Lingue.VoceSezione(m, 3));
    optionHigh[1]->setText(Lingue.VoceSezione(m, 4));
    optionLow[1]->setText(Lingue.VoceSezione(m, 4));
    optionHigh[2]->setText(Lingue.VoceSezione(m, 5));
    lblGiriDaA->setText(Lingue.VoceSezione(m, 6));
    lblTempoInjBen->setText(Lingue.VoceSezione(m, 7));
    lblValoreContr->setText(Lingue.VoceSezione(m, 8));
    lblGiriMinimo->setText(Lingue.VoceSezione(m, 9));
    lblGiriDa->setText(Lingue.VoceSezione(m, 10));
    lblGiriA->setText(Lingue.VoceSezione(m, 11));
    optionLow[2]->setText(Lingue.VoceSezione(m, 12));
    ModMain::ImpostaFontForm(this);
}

// The strategy byte carries two numbers: the low four bits for high rpm and the high four bits for
// low rpm. With 0x21, optionHigh[1] and optionLow[2] are checked. The buttons must be set before
// the visibility of the fields is decided, since that is read back from them.
void FrmParam::AggiornaSelezioni() {
    InAggiornamento = 1;
    const auto& p = ModBlck::ParametriMappa;
    azzeraGruppo(optionHigh);
    azzeraGruppo(optionLow);
    const int alta = p[ByteStrategie] & 0x0F;
    if (alta <= 2) optionHigh[alta]->setChecked(true);
    // The window and injection-time fields are hidden only for strategy 0. A stored number above 2
    // checks no button and so leaves them visible.
    const bool finestra = !optionHigh[0]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblGiriDaA, lblGiriDa, lblGiriA, cmbGiriDa, cmbGiriA,
                                                      lblTempoInjBen, cmbTempoInjBen})
        w->setVisible(finestra);
    // A byte that no item would store gives -1, which leaves the list without a selection instead
    // of showing a wrong value. A byte of 25 selects the first item that truncates to 25 hundreds,
    // such as 2500.
    cmbGiriDa->setCurrentIndex(VoceDelByte(vociDi(cmbGiriDa), p[ByteGiriDa], ScalaParametro::Giri100));
    cmbGiriA->setCurrentIndex(VoceDelByte(vociDi(cmbGiriA), p[ByteGiriA], ScalaParametro::Giri100));
    cmbTempoInjBen->setCurrentIndex(VoceDelByte(vociDi(cmbTempoInjBen), p[ByteTempoInj], ScalaParametro::Millisecondi256));
    cmbValoreContr->setCurrentIndex(VoceDelByte(vociDi(cmbValoreContr), p[ByteValoreContr], ScalaParametro::Millisecondi256));
    const int bassa = (p[ByteStrategie] & 0xF0) / 16;
    if (bassa <= 2) optionLow[bassa]->setChecked(true);
    const bool minimo = !optionLow[0]->isChecked();
    lblGiriMinimo->setVisible(minimo);
    cmbGiriMinimo->setVisible(minimo);
    cmbGiriMinimo->setCurrentIndex(VoceDelByte(vociDi(cmbGiriMinimo), p[ByteGiriMinimo], ScalaParametro::Giri50));
    InAggiornamento = 0;
}

// The returned function captures the page itself, so it must not be run after the page is
// destroyed.
std::function<void()> FrmParam::ripristino() {
    return [this] { AggiornaSelezioni(); };
}

// The assignment is handed over as a function, not made here. It captures the parameters by
// reference, so it is valid only until this method returns.
void FrmParam::scriviByte(int indice, uint8_t valore) {
    ModMain::PostChange(RicScriviMappa, [&] { ModBlck::ParametriMappa[indice] = valore; }, ripristino());
}

void FrmParam::optionHigh_Click() {
    if (InAggiornamento) return;
    const int k = indiceSelezionato(optionHigh);
    if (k < 0) return;
    // Keeps the low-rpm strategy in the upper four bits: with 0x21 stored, choosing button 0
    // writes 0x20.
    scriviByte(ByteStrategie, static_cast<uint8_t>((ModBlck::ParametriMappa[ByteStrategie] & 0xF0) + k));
}

void FrmParam::optionLow_Click() {
    if (InAggiornamento) return;
    const int k = indiceSelezionato(optionLow);
    if (k < 0) return;
    // Keeps the high-rpm strategy in the lower four bits: with 0x21 stored, choosing button 1
    // writes 0x11.
    scriviByte(ByteStrategie, static_cast<uint8_t>((ModBlck::ParametriMappa[ByteStrategie] & 0x0F) + 16 * k));
}

void FrmParam::cmbGiriMinimo_Click() {
    if (InAggiornamento) return;
    // The byte counts steps of 50 rpm, so the item 850 is stored as 17.
    if (const auto b = ByteDellaVoce(cmbGiriMinimo->currentText(), ScalaParametro::Giri50)) scriviByte(ByteGiriMinimo, *b);
}

// The chosen text is checked before the rule's result is used, because the rule can propose
// another item even when the chosen one is not a number.
void FrmParam::finestra(QComboBox* lista, int byte, const SceltaFinestra& s, WriteNotices::Text perche, int altroByte) {
    if (!ByteDellaVoce(lista->currentText(), ScalaParametro::Giri100)) {
        AggiornaSelezioni();   // an item that is no number writes nothing
        return;
    }
    if (!s.scrivi) {
        // No item keeps the order with what the unit holds at the other end: nothing is written, and the
        // list shows the unit's value again.
        AggiornaSelezioni();
        // The message names the limit in rpm, so the other end's byte is multiplied by 100: a
        // stored 30 is shown as 3000.
        WriteNotices::SayRefused(
            WriteNotices::Message(perche).arg(100 * int(ModBlck::ParametriMappa[static_cast<size_t>(altroByte)])));
        return;
    }
    // The rule may have moved the choice to another item, so the list is set first and the byte is
    // then taken from the text it now shows. Display and written value thus agree.
    lista->setCurrentIndex(s.indice);
    if (const auto b = ByteDellaVoce(lista->currentText(), ScalaParametro::Giri100)) scriviByte(byte, *b);
}

void FrmParam::cmbGiriDa_Click() {
    if (InAggiornamento) return;
    // With an end byte of 30, choosing 3500 as start moves the list to the highest item below
    // 3000; if that is 2500, byte 25 is written.
    finestra(cmbGiriDa, ByteGiriDa,
             RegolaInizio(vociDi(cmbGiriDa), cmbGiriDa->currentIndex(), ModBlck::ParametriMappa[ByteGiriA]),
             WriteNotices::Text::WindowStartBelowEnd, ByteGiriA);
}

void FrmParam::cmbGiriA_Click() {
    if (InAggiornamento) return;
    finestra(cmbGiriA, ByteGiriA,
             RegolaFine(vociDi(cmbGiriA), cmbGiriA->currentIndex(), ModBlck::ParametriMappa[ByteGiriDa]),
             WriteNotices::Text::WindowEndAboveStart, ByteGiriDa);
}

void FrmParam::cmbTempoInjBen_Click() {
    if (InAggiornamento) return;
    // The byte counts steps of 256 microseconds and the fraction is dropped: 5 ms is 5000 / 256 =
    // 19.53, stored as 19.
    if (const auto b = ByteDellaVoce(cmbTempoInjBen->currentText(), ScalaParametro::Millisecondi256))
        scriviByte(ByteTempoInj, *b);
}

void FrmParam::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

// Works in units of 15 to the pixel, with margins of 150. The two groups share the left half of
// the page, the upper one taking two thirds of the height left after three margins. For H = 9450
// they are 6000 and 3000 high, and the lower one starts at 6300 and ends 150 above the bottom.
void FrmParam::Form_Resize() {
    WaitCursor attesa;
    const double W = geom::widthTw(this);
    const double H = geom::heightTw(this);
    // The margins alone take 450 each way; at or below that the group sizes would be zero or
    // negative, so the old layout stays.
    if (W <= 450 || H <= 450) return;
    place(Contorno, 0, -15, W, H);
    const double w = (W - 450) / 2;
    const double altezzaAlti = (H - 450) / 3 * 2;
    const double altezzaBassi = (H - 450) / 3;
    place(FrmAltiRPM, 150, 150, w, altezzaAlti);
    place(FrmBassiRPM, 150, 150 + altezzaAlti + 150, w, altezzaBassi);

    const double rigaAlta = cmbTempoInjBen->sizeHint().height() * 15.0;
    const double rigaBassa = cmbGiriMinimo->sizeHint().height() * 15.0;
    // Each width is what remains of the group after its margins: three for two columns, five for
    // the four window cells, and three for a label and list split 3 to 1.
    const double mezza = (w - 450) / 2;
    const double x1 = 150 + mezza + 150;
    const double cella = (w - 750) / 4;
    const double larghezzaEtichetta = (w - 450) / 4 * 3;
    const double xLista = 150 + larghezzaEtichetta + 150;
    const double larghezzaLista = (w - 450) / 4;

    // Six rows share the height with seven equal gaps, after 345 is kept at the top and 150 at the
    // bottom. With a height of 6000 and rows of 375, the gap is (6000 - 495 - 2250) / 7 = 465, so
    // the rows start at 810, 1650 and so on. A new row means changing both the 6 and the 7.
    const double gAlta = static_cast<double>(ModGlobFunct::Arrotonda((altezzaAlti - 495 - 6 * rigaAlta) / 7));
    auto topAlta = [&](int riga) { return gAlta + 345 + riga * (rigaAlta + gAlta); };
    place(optionHigh[0], 150, topAlta(0), mezza, rigaAlta);
    place(optionHigh[1], x1, topAlta(0), mezza, rigaAlta);
    place(optionHigh[2], 150, topAlta(1), w - 300, rigaAlta);
    place(lblGiriDaA, 150, topAlta(2), w - 300, rigaAlta);
    QWidget* finestra[4] = {lblGiriDa, cmbGiriDa, lblGiriA, cmbGiriA};
    for (int k = 0; k < 4; ++k) place(finestra[k], 150 + k * (cella + 150), topAlta(3), cella, rigaAlta);
    place(lblTempoInjBen, 150, topAlta(4), larghezzaEtichetta, rigaAlta);
    place(cmbTempoInjBen, xLista, topAlta(4), larghezzaLista, rigaAlta);
    place(lblValoreContr, 150, topAlta(5), larghezzaEtichetta, rigaAlta);
    place(cmbValoreContr, xLista, topAlta(5), larghezzaLista, rigaAlta);

    // Same scheme as the upper group, with three rows and four gaps.
    const double gBassa = static_cast<double>(ModGlobFunct::Arrotonda((altezzaBassi - 495 - 3 * rigaBassa) / 4));
    auto topBassa = [&](int riga) { return gBassa + 345 + riga * (rigaBassa + gBassa); };
    place(optionLow[0], 150, topBassa(0), mezza, rigaBassa);
    place(optionLow[1], x1, topBassa(0), mezza, rigaBassa);
    place(optionLow[2], 150, topBassa(1), w - 300, rigaBassa);
    place(lblGiriMinimo, 150, topBassa(2), larghezzaEtichetta, rigaBassa);
    place(cmbGiriMinimo, xLista, topBassa(2), larghezzaLista, rigaBassa);

    // These captions are translated texts in fixed widths, so their font size is worked out again
    // at each layout, once the labels have been placed.
    for (QLabel* l : {lblGiriDaA, lblGiriMinimo, lblTempoInjBen, lblValoreContr}) {
        QFont f = l->font();
        f.setPointSizeF(ui::ResizeMyFont(l, l->text()));
        l->setFont(f);
    }
}
