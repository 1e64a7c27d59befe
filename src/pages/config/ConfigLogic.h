// What the configuration page does, worked out apart from the widgets: list searches of the refresh,
// the edits each choice queues, the cylinder-change copy, the delay grid's steps and block-6 frame,
// the level panel's bar rules, the scale-file lists and the proportional layout.
#pragma once
#include "link/ModBlck.h"
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace config {

// ---------------------------------------------------------------- numbers and texts

// Round to nearest with halves to even, held inside the 32-bit range.
int32_t Intero(double v);
// An item text read as a number with the locale's decimal separator; empty when it is not a number.
std::optional<double> Numero(const QString& text);
// The item as a whole number, as a number × 1000 and as a number × 128 (each rounded half to even).
std::optional<int32_t> NumeroIntero(const QString& text);
std::optional<int32_t> NumeroPer(const QString& text, double factor);
// A number in its shortest decimal form with the locale's separator.
QString TestoNumero(double v);
// count × 5 / 1024 volts rounded to `decimals` places (halves to even), shortest form, no unit.
QString TestoVolt(int32_t count, int decimals);
// The sensor-filter label: el. 47 × 96 µs in ms to one decimal, then " (ms)".
QString TestoFiltro(int32_t filtro);

// Element i of a block's values; empty when the block is too short.
std::optional<int32_t> Elemento(const std::vector<int32_t>& val, int i);

// ---------------------------------------------------------------- block elements and bits

namespace el {
constexpr int NumBobine = 0, NumCilindri = 1, TemperaturaCommutazione = 2, SogliaGiriCommutazione = 3,
              TempoSovrapposizione = 5, StatoIniettore0 = 16, OffsetIniettore0 = 24, CodiceSensoreLivello = 25,
              DirezioneSensoreLivello = 26, SoglieLivello0 = 27, OpzioniConfigurazione = 33,
              SogliaGiriCommutazioneInj = 35, TempoForzaCommutazione = 37, PressioneFineGas = 39,
              TempoFineGas = 40, RitardoCommutazioneIniettori = 41, FattoreGiri = 42, AbilSogliaMaxPotenza = 43,
              GiriMaxPotenza = 44, TipoSensorePressione = 46, FiltroSensori = 47;
constexpr int NumMaxCilindri = 6;            // block 5
constexpr int StatoEcu = 37, LivelloFiltrato = 40, LivelloImmediato = 41;  // block 1
}  // namespace el

// Option bits of el. 33. BitAccDec set: the unit changes over to gas as the engine accelerates through
// the changeover speed; clear: as it decelerates (the injector page's deceleration hysteresis is then in
// use, and disabled otherwise). BitPartenzaEmergenza set: emergency start, the anti-theft start off.
constexpr int32_t BitAccDec = 0x02, BitAbilTemperatura = 0x04, BitPartenzaEmergenza = 0x10,
                  BitTipoCarburante = 0x20, BitAbilFineGas = 0x80, BitChiave = 0x01;

// ---------------------------------------------------------------- refresh

// The item texts of the page's scale-file lists.
struct ListeConfig {
    QStringList NumBobine, SwtchBar, SwtchDelayPress, SogliaMaxPw, TipoSensMap, SwtchRpm, SwtchRitardo,
        SwtchTemp, SwtchForce, SwitchSovrap, TempoSeqInj, Bancata;
};

// The rpm the stored changeover threshold (el. 3) is taken to stand for when no rpm item is chosen:
// K / el. 3 rounded down, less 2; 0 when the unit holds no threshold.
int32_t StimaGiri(const std::vector<int32_t>& b3);

// The rpm item whose changeover threshold, as the rpm handler works it out now, the unit holds; -1 when
// none does (the rpm list then shows no item).
int VoceGiri(const QStringList& voci, const std::vector<int32_t>& b3);

// Every selection and text the refresh sets; an empty field is a step that could not be done and
// leaves its control as it was. Indices are list positions, -1 for no selection.
struct Selezioni {
    std::optional<int> Dissuasore, FineGas, SwtchBar, SwtchDelayPress, NumBobine, SwtchRpm, SwtchTemp,
        SwtchForce, SwitchSovrap, TempoSeqInj, SwtchRitardo, SwtchAccDec, NumCilindri, SogliaMaxPw, TipoAlim,
        TipoSensMap, Bancata, Filtro;
    QStringList Cilindri;                       // the cylinder list's new items
    std::optional<bool> BancataAbilitata;
    std::optional<QString> TestoFiltro;
    std::array<std::optional<QString>, 8> Temperature, Ritardi;  // grid columns 1..8
};
// `primoRitardo` is the grid's first delay cell as it stands before the refresh.
Selezioni CalcolaSelezioni(const ListeConfig& liste, int tipiSensore, const std::vector<int32_t>& b3,
                           const std::vector<int32_t>& b5, const std::vector<int32_t>& b6,
                           const QString& primoRitardo);

// ---------------------------------------------------------------- edits of block 3

// {value, element, mask} lists posted with a block-3 write; empty when the item is not a number.
ListaModifiche EditDissuasore(int index);
ListaModifiche EditFineGas(int index);
ListaModifiche EditAccDec(int index);
ListaModifiche EditTipoSensMap(int index);
std::optional<ListaModifiche> EditIntero(const QString& item, int element);
std::optional<ListaModifiche> EditMilli(const QString& item, int element);
std::optional<ListaModifiche> EditTemperatura(int index, const QString& item, const std::vector<int32_t>& b3);
std::optional<ListaModifiche> EditSogliaMaxPw(int index, const QStringList& items);
std::optional<ListaModifiche> EditGiri(const QString& item, const std::vector<int32_t>& b3);
// `giri` is the rpm item whose threshold the unit holds (VoceGiri); without one, the rpm the stored
// threshold stands for is kept.
std::optional<ListaModifiche> EditBobine(const QString& item, const std::optional<QString>& giri,
                                         const std::vector<int32_t>& b3);
std::optional<ListaModifiche> EditBancata(int index, const QString& item, const std::vector<int32_t>& b3);
ListaModifiche EditFiltro(int position);

// Threshold (period count) for rpm divisor `d` with constant `k`: -1 when d is 0 or it exceeds 65535.
int32_t Soglia(double k, int32_t d);
// The copy of block 3 that a change to `n` cylinders writes through the block-3 sequence. `giri` is the
// rpm item whose threshold the unit holds: its threshold is worked out again for the new count, so that
// the list still shows it; without one, the rpm the stored threshold stands for is kept.
Blocco PreparaCilindri(const Blocco& b3, int32_t n, const std::optional<QString>& giri = std::nullopt);

// ---------------------------------------------------------------- level-sensor panel

ListaModifiche EditSensore(const SensoreLivello& s);
ListaModifiche EditSoglieDefault(const SensoreLivello& s);
// The bar that shows threshold i (el. 28 + i) for the sensor's direction.
int BarraSoglia(int i, int32_t direzione);
// Bar `index` moved to its position in `pos`: the position kept between its neighbours, and the
// element it writes.
struct Barra {
    int32_t Posizione;
    int Elemento;
};
Barra ClampBarra(const std::array<int32_t, 4>& pos, int index, int32_t direzione);
// The list item text of a sensor record, with the dictionary's name for the reserve and its fuel.
QString VoceSensore(const SensoreLivello& s, const QString& riserva, const QString& gpl, const QString& metano);

// ---------------------------------------------------------------- delay grid

constexpr int TemperaturaMin = -20, TemperaturaMax = 120, RitardoMin = 0, RitardoMax = 180;
// +1 for an up key, -1 for a down key, 0 for any other key.
int DirezioneTasto(int keyCode);
// One step of a cell: 10 with Shift alone, else 1, held within [lo, hi].
int32_t Passo(int32_t v, int keyCode, int shift, int32_t lo, int32_t hi);
// Block 6 rebuilt from the grid texts (temperatures in °C, delays in s); empty when a cell is not a number.
std::optional<Blocco> Blocco6DaGriglia(const Blocco& b6, const std::array<QString, 8>& temperature,
                                       const std::array<QString, 8>& ritardi);
// The write frame for a block-6 record.
ByteString TramaScriviBlocco6(const Blocco& b6);

// ---------------------------------------------------------------- scale-file lists

// Fills the lists whose section lines occur in `righe` (a list without its section keeps its items);
// `errore` is told of each failure, after which the scan goes on.
void RiempiListe(const QStringList& righe, ListeConfig& liste, const QString& voceOff,
                 const std::function<void()>& errore);

// ---------------------------------------------------------------- layout

using Rett = std::array<double, 4>;   // left, top, width, height in twips
struct MisureLayout {
    double W = 0, H = 0;
    double AltezzaListaComm = 315;   // height of the changeover frame's lists
    double AltezzaListaSens = 315;   // height of the sensor frame's lists
    double LarghezzaLblSens = 1620;
    double LarghezzaPulsante = 405;
};
// The place of every control by name.
std::map<QString, Rett> CalcolaLayout(const MisureLayout& m);

}  // namespace config
