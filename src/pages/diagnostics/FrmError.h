// The error page (page 7): the unit's error list with present and stored states, the freeze-frame
// snapshot in a second grid, error clearing, the diagnosis switch and the live gas pressure.
#pragma once
#include "link/ModBlck.h"
#include "ui/FlexGrid.h"
#include "ui/Shape.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class FrmError : public QWidget {
    Q_OBJECT
public:
    explicit FrmError(QWidget* parent = nullptr);

    FlexGrid* GrdErr = nullptr;   // the error rows
    FlexGrid* GrdFrz = nullptr;   // the freeze frame
    QPushButton* CmdPageErrFrz = nullptr;
    QPushButton* CmdErrInjCanc = nullptr;
    QCheckBox* ChkAbilDiag = nullptr;
    QLabel* lblPressGas = nullptr;
    Shape* Contorno = nullptr;

    // Builds the error rows and every text of the window in the current language.
    void CaricaLingua();
    // Gas pressure, the state cells of every row and the freeze indicator from the block table.
    void VisualizzaErrori();
    // The page button's caption from the visible grid, the check box from the diagnosis bit.
    void AggiornaAbilitazioni();
    // Asks for the freeze frame every six seconds and redraws it when block 10's reply changed.
    void AggiornaVisualizzazioniFreeze();

    // Event handlers.
    void ChkAbilDiag_Click();
    void CmdErrInjCanc_Click();
    void CmdPageErrFrz_Click();

    // The page button's back colour: button face (0x8000000F) or orange (the freeze indicator).
    uint32_t ColorePulsantePagina() const { return colorePulsante_; }

    // Number of error rows found in the dictionary; -1 while the error markers are missing.
    int NumeroErroriEcu = -1;
    bool InAggiornamento = false;
    QString DidaPassaAFreeze, DidaPassaAErrori, DidaPressioneGas;
    std::array<QString, 4> TestiStatoFreeze;
    double ProssimaLetturaFreeze_usec = 0;
    ByteString UltimaRispostaFreeze;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override {}

private:
    void Form_Resize();
    void VisualizzaFreezeFrame(Blocco& Blk);
    void ImpostaColorePulsante(uint32_t colore);
    void AdattaCaratteri();
    uint32_t coloreFacciaGriglia() const;

    uint32_t colorePulsante_ = 0;
};
