// The error page's and the freeze frame's decisions, apart from the windows: splitting an error
// row's dictionary entry, the state texts of the error memory, the freeze indicator, and the
// conversion and texts of the freeze-frame snapshot.
#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace diagnostics {

// Stored states of block 4 begin here whatever the number of error rows.
constexpr int InizioMemorizzati = 32;
// The error element (and its grid row) that holds an injector number instead of a state.
constexpr int ElementoIniettore = 20;
constexpr int RigaIniettore = ElementoIniettore + 1;
// The error element that never lights the freeze indicator.
constexpr int ElementoSenzaFreeze = 19;

// Colours of the page (colour numbers; button face is a system colour).
constexpr uint32_t ColoreFacciaPulsante = 0x8000000F;
constexpr uint32_t ColoreArancioChiaro = 255 + 192 * 256 + 128 * 65536;
constexpr uint32_t ColoreArancio = 255 + 128 * 256;

// One error row's dictionary entry: "description?state0|state1|state2".
struct VoceErroreEcu {
    QString Descrizione;
    std::array<QString, 3> Stati;
};
VoceErroreEcu DividiVoceErrore(const QString& voce);

// "Err " followed by the last two digits of the number ("Err 07", "Err 23").
QString EtichettaErrore(int64_t numero);

// The text of a state cell of grid row `riga` (1-based) for the value read from block 4.
QString TestoStato(int riga, int32_t valore, const std::array<QString, 3>& stati);

// Block 4 element `e`, or 0 when the block is too short to hold it.
int32_t ValoreErrore(const std::vector<int32_t>& blocco4, int e);

// Whether any of the first `numeroErrori` errors is present or stored (the freeze indicator); only the
// stored ones count when `contaPresenti` is false (no unit answers, so none is known to be present now).
bool ErroriPresenti(const std::vector<int32_t>& blocco4, int numeroErrori, bool contaPresenti = true);

// ---- Freeze frame

constexpr int RigheFreeze = 28;
inline const QString NessunFreeze = QStringLiteral(" - - - ");

struct ParametriConversione {
    float CostanteGiri = 0;
    float SommaTempoInj_usec = 0;
    bool NoFiloRpm = false;
    int32_t FattoreGiri = 0;
};

// Converts the snapshot's raw values in place into display units; a step that cannot be carried
// out (element missing, zero divisor, result beyond 32 bits) leaves its element as it was.
void ConvertiFreeze(std::vector<int32_t>& v, const ParametriConversione& p);

// Read access to the map page's grid: its size and a cell's text.
struct GrigliaMappa {
    int Cols = 0;
    int Rows = 0;
    std::function<QString(int row, int col)> Testo;
};

// The value texts of rows 1..28 (index 0 is row 1) from converted values; an empty optional
// means "leave the cell as it is".
std::array<std::optional<QString>, RigheFreeze> TestiFreeze(const std::vector<int32_t>& v,
                                                            const std::array<QString, 4>& testiStato,
                                                            const GrigliaMappa& mappa);

}  // namespace diagnostics
