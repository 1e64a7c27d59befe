// The correction-map editor worked out apart from the widgets: grid texts <-> map bytes, the cell,
// band and rectangle operations, the band boundary moves, the band colours, the click selection,
// the axis captions, the undo copies, the working-point cursor and the value dialog's number check.
#pragma once
#include "link/ModBlck.h"
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The operation chosen in the value dialog (also the step buttons' operation).
enum OperazioneValore : int32_t { OpAnnullata = 0, OpLineare = 1, OpPercentuale = 2, OpAssoluta = 3 };
// The value dialog's result, read by the map editor when the dialog has closed.
extern int32_t OperazioneScelta;
extern int32_t ValoreScelto;

enum ModoMappa : uint8_t { ModoMappaFasce = 0, ModoMappaLibera = 1, ModoMappaObd = 2 };

enum SelezioneMappa : int32_t {
    SelNessuna = 0,
    SelFascia1 = 1,
    SelFascia2 = 2,
    SelFascia3 = 3,
    SelX1 = 4,
    SelX2 = 5,
    SelY1 = 6,
    SelY2 = 7,
    SelLibera = 8,
    SelFascia4 = 9,
    SelY3 = 10,
};

namespace mappe {

constexpr int RigheGriglia = 24;    // axis row + 23 injection-time rows
constexpr int ColonneGriglia = 25;  // axis column + 24 rpm columns

// Bytes of ParametriMappa that hold the column marks and the band boundaries.
enum : int { ParX1 = 0, ParX2 = 1, ParY1 = 2, ParY2 = 3, ParY3 = 4 };

// The texts of the whole grid, [row][column], axis row and column included.
using Testi = std::array<std::array<QString, ColonneGriglia>, RigheGriglia>;

// A number as the user writes it (the locale's decimal separator; a "." is accepted too).
std::optional<double> Numero(const QString& testo);
// The shortest decimal text of a number, with the locale's decimal separator.
QString TestoNumero(double v);

// A map byte as shown: two's complement, -128..127.
int ConSegno(uint8_t b);
// A cell text as stored: floor, held in -128..127, two's complement. Unreadable text gives nothing.
std::optional<uint8_t> ByteDaTesto(const QString& testo);

void MappaInTesti(Testi& t, const Mappa& m);
void MappaSommaInTesti(Testi& t, const Mappa& m, const Mappa& obd);
// Every data cell back into the map; a cell whose text is no number keeps its byte.
void TestiInMappa(const Testi& t, Mappa& m);

// One cell operation (add, percentage or set) on a cell text; the new text.
QString OperaCella(const QString& testo, int32_t op, int32_t valore);

// The grid rows of a band (first, last); nothing for a code that names no band.
std::optional<std::pair<int, int>> RigheFascia(int32_t sel, const ParametriMappaT& p);

// The band operation: the cell operation on every cell of the band, the clamp of the whole grid to
// -127..127 (only when an operation ran), then the blend of the rows at all three boundaries.
void OperaFascia(Testi& t, int32_t sel, int32_t op, int32_t valore, const ParametriMappaT& p);
// The blend alone: the boundary row and the one below it become a ramp between their neighbours.
void RaccordaConfini(Testi& t, const ParametriMappaT& p);
// The cell operation on the rectangle between two corners, no clamp and no blend.
void OperaRettangolo(Testi& t, int riga, int col, int rigaSel, int colSel, int32_t op, int32_t valore);

// A boundary move (SelY1..SelY3) one row down the grid (`su` = the up button) or up; true when made.
bool SpostaConfine(Testi& t, ParametriMappaT& p, int32_t sel, bool su);
// The shift of the second column mark one column right; true when made.
bool SpostaColonnaX2(Testi& t, ParametriMappaT& p);

// ---------------------------------------------------------------- colours

constexpr uint32_t ColoreSistemaPulsante = 0x8000000F;   // the system's button-face colour
constexpr uint32_t Grigio = 0x808080;
constexpr uint32_t Nero = 0;
constexpr uint32_t BluChiaro = 0xFFC0C0;

struct Colori {
    std::array<std::array<uint32_t, ColonneGriglia>, RigheGriglia> sfondo{};
    std::array<std::array<uint32_t, ColonneGriglia>, RigheGriglia> testo{};
};

// The band painting: axis cells, grey boundary cells, each band bright when selected, else light
// (first palette, or the second while the summed view is shown), a selected boundary row grey.
Colori ColoriFasce(const ParametriMappaT& p, int32_t sel, bool vistaSomma);
// Free mode: axis cells in the button face, every data cell in the given colours.
Colori ColoriVuota(uint32_t testo, uint32_t sfondo);

// The selection made by a click on cell (riga, col) in band mode, given the cell's back colour.
int32_t SelezioneDaClick(int riga, int col, const ParametriMappaT& p, uint32_t sfondoCella);

// ---------------------------------------------------------------- axes

// The axis captions from the scale file's lines: time axis (ms) in column 0, rpm axis in row 0.
void ScaleGriglia(Testi& t, const QStringList& righe);

// ---------------------------------------------------------------- undo

// 1 once the map's undo copy holds a state to go back to; the OBD copy's flag likewise.
extern uint8_t FlagUndoMappa;
extern uint8_t FlagUndoObd;

void AggiornaUndo();      // undo copy := map, band bytes 0..4 too
void AggiornaUndoObd();   // OBD undo copy := OBD map
void ScambiaUndo();       // swaps map and copy (and band bytes 0..4): a second swap redoes
void RipristinaUndoObd(); // OBD map := its copy

// The maps were just replaced by something other than an edit on the map page (a connection, a file
// opened or written into the unit, the map reset, an autotuning run, an update's restore): the copies
// hold nothing of this unit's to go back to. Undo goes off until the next edit, and the copies become
// the maps now held, so that the next write is compared with what the unit holds.
void DimenticaUndo();
// Told each time undo is dropped, so that a page showing the undo button follows at once.
extern std::function<void()> UndoDimenticato;
// After a successful map write: the parameter bytes that undo does not carry (5..15) are compared
// from then on with what the unit holds, so that a byte set back to its old value is written too.
void ParametriScritti();

// ---------------------------------------------------------------- working point

struct PuntoLavoro {
    int riga = 0;      // grid row of the cell under the cursor
    int colonna = 0;   // grid column
    uint32_t colore = Grigio;
};
// The cursor for RigaMappa / ColonnaMappa, the key bit and the active fuel.
PuntoLavoro PuntoMatrice(int32_t rw, int32_t cl, bool chiave, int32_t carburanteAttivo);

// ---------------------------------------------------------------- value dialog

struct EsitoVerifica {
    bool accettato = false;
    bool svuota = false;   // the text box is emptied
    int voce = 0;          // dictionary text of the message (10, 11 or 12), 0 when none
    QString suffisso;      // appended to the message text
};
// The number check of the value dialog for option 0 (add), 1 (percentage) or 2 (set).
EsitoVerifica VerificaValore(const QString& testo, int opzione);
// The operation code of a dialog option.
int32_t OperazioneDaOpzione(int opzione);

}  // namespace mappe
