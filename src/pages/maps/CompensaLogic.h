// The compensation tables worked out apart from the widgets: grid texts from a block and back into a
// block copy and its write frame, the step keys with their ranges and neighbour rules, Zero Set and
// the column of the live marker.
#pragma once
#include "link/ModBlck.h"
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace compensa {

constexpr int Punti = 15;
constexpr int ColonneGriglia = Punti + 1;   // column 0 holds the row captions


// What a table's axis holds: a temperature (whole °C) or a pressure (mbar, shown in bar).
enum class Asse { Temperatura, Pressione };

// One table as its grid shows it: row 0 the axis, row 1 the percentages, columns 1..15 the points.
struct Tabella {
    std::array<QString, ColonneGriglia> asse;
    std::array<QString, ColonneGriglia> correzione;
    bool abilitata = false;
};

// A pressure in mbar as shown: bar with at most two decimals, the locale's separator, no trailing zeros.
QString TestoPressione(double mbar);
// The whole number of a cell: a temperature or percentage as is; a pressure text (bar) x 1000 in mbar.
int32_t ValoreCella(const QString& testo, Asse asse, bool rigaAsse);

// The table shown for a block record; a short block gives "0" for the missing points.
Tabella DaBlocco(const Blocco& b, Asse asse);
// The block copy with the grid's points and the enable flag (both last elements).
Blocco InBlocco(Blocco copia, const Tabella& t, Asse asse);
// The write frame of a block copy (destination 0x41, source 0x02, the block's write command).
ByteString Trama(const Blocco& copia, uint8_t comando);

// ---------------------------------------------------------------- step keys

// Key codes that step up (187, 107) or down (189, 109); nothing for any other key.
std::optional<bool> TastoPasso(int keyCode);

enum class Stepper { Percentuale, Temperatura, Pressione };

struct Passo {
    int32_t piccolo, grande, minimo, massimo;
};
Passo PassoDi(Stepper s);

// One step of value v: up or down, the large step for Shift alone (shift state exactly 1), the range
// limit, then for an axis cell the neighbour rules against the axis values of the same grid
// (`asse` in the stepper's units, index = column) when the highlighted row is 0 (`vicini`), k the column.
int32_t UnPasso(Stepper s, int32_t v, bool su, int shift, bool vicini, int k,
                const std::array<int32_t, ColonneGriglia>& asse);

// The text a stepper writes back into its cell.
QString TestoPasso(Stepper s, int32_t v);

// ---------------------------------------------------------------- which tables a write sends

// The tables of an edit as a set, one bit per selector.
constexpr int BitTavola(int32_t selettore) { return 1 << selettore; }
// The selector that sends them: the table itself when there is one, all three when there are more.
int32_t SelettoreDi(int tavole);

// ---------------------------------------------------------------- Zero Set and marker

// The percentages that put the reference column at 0: 100 - 100 sqrt(p / pRef), halves to even,
// held in the percentage range -100..100. Pressures in mbar, index = column (0 unused).
std::array<int32_t, ColonneGriglia> ZeroSet(const std::array<int32_t, ColonneGriglia>& mbar, int colonnaRiferimento);

// The column 1..15 of the live marker: the first whose axis value is at or above the live value, else 15.
int ColonnaMarker(const std::array<int32_t, ColonneGriglia>& asse, int32_t valore);

}  // namespace compensa
