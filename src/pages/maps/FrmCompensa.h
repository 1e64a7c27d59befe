// The compensation-tables page (page 3): the reducer-temperature, gas-temperature and pressure tables,
// stepped with the plus/minus keys, enabled with their boxes, Zero Set for the pressure table, and a
// live marker on each table.
#pragma once
#include "pages/maps/CompensaLogic.h"
#include "ui/StepKeys.h"
#include <QWidget>
#include <functional>
#include <optional>

class FlexGrid;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class Shape;

class FrmCompensa : public QWidget {
    Q_OBJECT
public:
    explicit FrmCompensa(QWidget* parent = nullptr);

    Shape* Contorno = nullptr;
    QGroupBox* FrmGrdTempRid = nullptr;
    QGroupBox* FrmGrdTemp = nullptr;
    QGroupBox* FrmGrdPres = nullptr;   // the pressure table's frame, shown when the page is selected
    QLabel* LblHelp = nullptr;
    QCheckBox* ChkGrdTempRid = nullptr;
    QCheckBox* ChkGrdTemp = nullptr;
    QCheckBox* ChkGrdPres = nullptr;
    QPushButton* CmdZeroset = nullptr;
    FlexGrid* GrdTempRid = nullptr;
    FlexGrid* GrdTemp = nullptr;
    FlexGrid* GrdPres = nullptr;
    QWidget* PctGrdTempRid = nullptr;
    QWidget* PctGrdTemp = nullptr;
    QWidget* PctGrdPres = nullptr;

    QString Str_Enabled;
    QString Str_Disabled;

    bool InCaricamento = false;
    bool InAggiornamento = false;
    // The step key held on one of the grids and its repeat loop (one for the page).
    ui::HeldStepKey TastoPremuto;
    int32_t RigaEvidenziata = -1;
    int32_t ColonnaEvidenziata = -1;

    // The wait between two steps of a held key, in µs.
    static constexpr double AttesaPasso_usec = 150000;

    void CaricaLingua();
    // Grids and enable boxes from blocks 8, 7 and 9.
    void AggiornaTabelledaVettori();
    void VisualizzaPuntoTabella();
    // The three write frames from the grids.
    void AggiornaVettoridaTabelle();

    // Event handlers (public so that tests can drive them as the installer does).
    void Grd_KeyDown(FlexGrid* grd, int keyCode, int shift);
    void Grd_KeyUp() { TastoPremuto.release(); }
    void Chk_Click(QCheckBox* box);
    void CmdZeroset_MouseDown();
    void EvidenziaCella(FlexGrid* grd);
    void RipristinaCella(FlexGrid* grd);
    void Form_Resize();
    // The page comes back in front of the installer: the grids show the block table again.
    void Form_Activate();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct Tavola {
        FlexGrid* grd;
        QCheckBox* chk;
        QWidget* marker;
        int blocco;
        compensa::Asse asse;
        int32_t selettore;
        uint8_t comando;
        int elementoLive;
    };
    std::array<Tavola, 3> Tavole() const;   // gas temperature, reducer temperature, pressure
    std::optional<Tavola> TavolaDi(const QObject* o) const;
    compensa::Tabella LeggiTabella(const Tavola& t) const;
    // The write frames of the three tables as the grids show them, in the order of Tavole().
    std::array<ByteString, 3> TrameDaTabelle() const;
    std::array<int32_t, compensa::ColonneGriglia> ValoriAsse(const Tavola& t) const;
    // Steps the current cell while the key is held; false when the key was a repeat of a held one.
    bool Modifica(const Tavola& t, compensa::Stepper s, int keyCode, int shift);
    // What puts the tables back on the unit's values where a change is not stored.
    std::function<void()> Ripristino();
    // Posts the write of the tables as they stand, naming the one changed and any other stepped meanwhile.
    void PostaTavola(int32_t selettore);

    // The tables stepped since the last write was posted (a loop a newer press overtook leaves its table
    // to that one's write), and those of the edit waiting to be written (compensa::BitTavola each).
    int TavoleToccate = 0;
    int TavoleInAttesa = 0;
};
