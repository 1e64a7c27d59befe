// Widget-free rules of the injector page and the petrol-contribution page: list matching, number
// reading, offsets, mode items, injector commands and the edits that each choice posts.
#pragma once
#include "link/ModBlck.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace injectors {

// Elements of the blocks that the injector page reads and edits.
namespace el {
constexpr int TempoInjGas0 = 7;              // block 1, injector i at 7 - i
constexpr int TempoInjBenzina0 = 15;         // block 1, injector i at 15 - i
constexpr int StatoEcu = 37;                 // block 1
constexpr int CarburanteAttivo = 1;          // block 2
constexpr int OpzioniFunzionamento = 2;      // block 2
constexpr int NumCilindri = 1;               // block 3
constexpr int TipoIniettori = 4;             // block 3
constexpr int MinTimePPG = 6;                // block 3
constexpr int PwmOff = 7;                    // block 3
constexpr int PwmOn = 8;                     // block 3
constexpr int StatoIniettore0 = 16;          // block 3, injector i at 16 - i
constexpr int OffsetIniettore0 = 24;         // block 3, injector i at 24 - i
constexpr int OpzioniConfigurazione = 33;    // block 3
constexpr int IsteresiGiriDecelerazione = 34;
constexpr int TempoInjMinimo = 36;
constexpr int TipoSensoreTemperatura = 45;
}  // namespace el

constexpr int32_t BitAccDec = 0x02;
constexpr int32_t BitAbilServizi = 0x08;
constexpr int32_t BitChiave = 0x01;           // block 1, StatoEcu
constexpr int32_t CarburanteBenzina = 0;
constexpr int32_t CarburanteGas = 3;
// One step of an offset bar, in microseconds; the bar runs from -50 to 50.
constexpr int PassoOffset_us = 64;
constexpr int BarraMin = -50, BarraMax = 50;
// A piece of the scale file's minimum-time line is 8 us more than the time its choice stores.
constexpr int PiedistalloMinimo_us = 8;

// A value of the block table, or nothing when the block or the element does not exist.
std::optional<int32_t> ValoreBlocco(int blocco, int elemento);

// A list item's text read as a number with the user's decimal separator; nothing when it is not one.
std::optional<double> NumeroVoce(const QString& testo);
// The time a piece of the scale file's minimum-time line stores: the piece less 8 us, rounded; nothing
// when not a number.
std::optional<int32_t> MinimoDellaVoce(const QString& pezzo);
// The minimum-time list's items: each piece as the time it stores, which is what the unit holds and
// what the freeze frame shows of it; a piece that is not a number as written.
QStringList VociMinimo(const QStringList& pezzi);
// What the hysteresis and minimum-time lists write for an item: its number, rounded; nothing when not a
// number.
std::optional<int32_t> InteroDellaVoce(const QString& testo);
// The item of a list whose choice, written by `scrive`, leaves element `elemento` of block 3 holding
// `tenuto`; -1 when none does.
int VoceTenuta(const QStringList& voci, int elemento, int32_t tenuto,
               const std::function<std::optional<int32_t>(const QString&)>& scrive);
// The "|"-separated pieces of a scale-file line (no trimming, empty pieces kept; none for "").
QStringList VociDaRiga(const QString& riga);
// A number in its shortest decimal text with the user's decimal separator.
QString TestoNumero(double v);

// Mode-list items: 0 = mode 3, 1 = mode 4, 2 = mode 0 (off); any other stored mode shows as item 0.
int VoceDelModo(int32_t modo);
int32_t ModoDellaVoce(int voce);
// The bar position for a stored offset, rounded half to even.
int64_t PosizioneBarra(int32_t offset_us);
// The offset label: the microseconds as milliseconds rounded to two decimals.
QString TestoOffset(int32_t offset_us);
// The offset written for a bar position: a 16-bit product, as the unit holds it.
int32_t OffsetDaBarra(int posizione);

// A list of exactly one edit.
ListaModifiche UnaModifica(int32_t valore, int32_t indice, int32_t maschera);

// What picking an item of an injector's mode list leads to. A choice the unit's injector sequence would
// not carry out in the state the unit is in (the fuel it runs on, the key, the injector's state) is
// refused at once with the reason, rather than posted to write nothing.
struct EsitoComandoIniettore {
    enum Tipo {
        Niente,                  // the unit already holds it
        Comando,                 // posted
        RifiutoNonGas,           // gas only while the engine runs on gas
        RifiutoSpegniPrimo,      // injector 1 stays on
        RifiutoInCommutazione,   // the unit is changing over: the sequence changes nothing then
        RifiutoBenzinaSoloSuGas, // from gas to petrol only while the engine runs on gas
        RifiutoSpegniInServizio, // on gas only an injector in service (3 or 4) is switched off
    } tipo = Niente;
    int16_t modo = 0;   // the mode to switch to, for Comando
};
// `carburante` is the fuel the unit runs on (block 2), `chiave` whether the ignition key is on.
EsitoComandoIniettore DecidiComando(int iniettore, int voce, int32_t stato, int32_t carburante, bool chiave);

// ---- Petrol-contribution parameters (bytes 10..15 of the map parameters)
// How a list's item maps onto its byte.
enum class ScalaParametro { Giri50, Giri100, Millisecondi256 };
// The first item whose choice stores the byte; -1 when none does.
int VoceDelByte(const QStringList& voci, uint8_t byte, ScalaParametro scala);
// The byte that an item stores; nothing when the item is not a number or lies outside 0..255.
std::optional<uint8_t> ByteDellaVoce(const QString& testo, ScalaParametro scala);
// A time item of the scale file (microseconds) as shown in the list (milliseconds).
std::optional<QString> VoceMillisecondi(const QString& microsecondi);

// The rpm window keeps its start strictly below its end, as the unit would hold them: the start chosen
// against the end the unit holds, the end chosen against the start the unit holds (bytes 12 and 13).
struct SceltaFinestra {
    int indice = -1;      // the item written: the one chosen, or the nearest that keeps the order
    bool scrivi = false;  // false: no item keeps the order, nothing is written
};
// A start item too high moves to the highest item below the unit's end.
SceltaFinestra RegolaInizio(const QStringList& voci, int scelta, uint8_t fineTenuta);
// An end item too low moves to the lowest item above the unit's start.
SceltaFinestra RegolaFine(const QStringList& voci, int scelta, uint8_t inizioTenuto);

}  // namespace injectors
