// What the lambda page does, worked out apart from the widgets: the emulation block's layout, the
// volt/count conversions, the edits each control queues, the page's view of the block table, the
// stepping and dialog operations on the axes and the map, the level check and the working-point search.
#pragma once
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lambda {

// ---------------------------------------------------------------- block 11 layout
constexpr int NumRighe = 4;      // pressure rows of the map
constexpr int NumColonne = 12;   // engine-speed columns of the map
constexpr int ElAsseGiri = 0;    // 0..11
constexpr int ElAssePressione = 12;   // 12..15
constexpr int ElMappa = 16;      // 16..63, column by column
constexpr int ElRitardo = 64;
constexpr int ElLivelli = 65;    // 65 high front, 66 low front, 67 high rear, 68 low rear
constexpr int ElSonda1 = 69;
constexpr int ElSonda2 = 70;
constexpr int ElOpzioni = 2;     // block 2
constexpr int BitAbilEmulazioneSonda = 0x10;
constexpr int ElTipoSonda = 38;  // block 3
constexpr double PassoEmulazione_mV = 19.6;

inline int ElementoCella(int r, int c) { return ElMappa + c * NumRighe + r; }

// How the map cells are shown: volts, or signed offsets stored + 127. Kept in GrdEmul's tag as "0"/"1".
enum ModoCelle { CelleTensione = 0, CelleOffset = 1 };
// Probe positions 0 (no probe) and 5 (offset emulation) use offsets.
ModoCelle ModoPerSonda(int posizione);

enum OperazioneValore { OpAnnullata = 0, OpLineare = 1, OpPercentuale = 2, OpAssoluta = 3 };

// ---------------------------------------------------------------- numbers and texts
// Round to nearest with halves to even, held inside the 32-bit range.
int32_t R(double v);
// A text read as a number; both "." and "," are taken as the decimal point (the boxes turn one into
// the other as they are typed), blanks around it are ignored. Empty for anything else.
std::optional<double> LeggiNumero(const QString& text);
// The shortest decimal text of a number, with the locale's separator.
QString TestoNumero(double v);
// Every "," into "." when the separator is ".", every "." into "," when it is ","; else unchanged.
QString CorreggiSeparatore(const QString& text, const QString& separatore);
// The volts that n counts stand for, truncated to 10 mV: (R(n x 19.6) \ 10) / 100.
QString TestoVolt(int32_t conteggi);
// A default level of the probe table: one step is taken off before dividing.
int32_t ConteggiDifetto(int32_t mV);
// A level or cell in volts as counts: whole millivolts first, then counts.
int32_t ConteggiDaVolt(double volt);

// ---------------------------------------------------------------- edits the combos queue
Modifica ModificaAbilEmula(int listIndex);
// Empty when the item's text is not a number.
std::optional<Modifica> ModificaRitardo(const QString& testoVoce);
Modifica ModificaSonda(int sonda, int listIndex);   // sonda 1 or 2

// The probe-type choice: one block-3 entry and 52 block-11 entries (four levels, then 48 cells).
struct SceltaSonda {
    ListaModifiche Blocco3;
    ListaModifiche Blocco11;
    ModoCelle Modo = CelleTensione;
};
// Empty when no record of the table has the position as its code: the defaults are unknown, so the
// choice is refused rather than writing a type whose levels and map would not match it.
std::optional<SceltaSonda> ModificheSceltaSonda(int posizione, const std::vector<SondaLambda>& sonde);

// ---------------------------------------------------------------- view of the block table
using Griglia = std::array<std::array<std::optional<QString>, NumColonne>, NumRighe>;
struct Vista {
    int SondaSel = -1;
    bool BarraLambdaVisibile = false;
    bool AnteAbilitato = false;
    bool PostAbilitato = false;   // also the rear boxes and the three grids
    std::optional<int> AbilEmula;
    std::optional<int> Sonda1, Sonda2;   // -1: no item
    std::optional<int> Ritardo;          // -1: no item
    std::array<std::optional<QString>, 4> Livelli;
    std::array<std::optional<QString>, NumColonne> Rpm;
    std::array<std::optional<QString>, NumRighe> Bar;
    ModoCelle Modo = CelleTensione;
    Griglia Mappa;
    bool SondeAbilitate = true;
    bool RitardoAbilitato = false;
    bool AbilEmulaAbilitato = false;
};
// Steps that need an element the block lacks leave their part of the view empty (nothing shown).
Vista CalcolaVista(const std::vector<int32_t>& blocco2, const std::vector<int32_t>& blocco3,
                   const std::vector<int32_t>& blocco11, const std::vector<SondaLambda>& sonde,
                   const QStringList& vociRitardo);
// The item whose choice writes the stored delay; -1 when none does.
int IndiceRitardo(const QStringList& voci, int32_t ritardo_ms);

// ---------------------------------------------------------------- step keys, dialog operations
enum class Tasto { Nessuno, Su, Giu };
// The direction of a key on an axis (plus/minus keys and F9/F8) or on the map (plus/minus only).
Tasto DirezioneTasto(int keyCode, bool asse);
bool PassoGrande(int shiftMask);   // Shift alone

struct LimitiAsse {
    int32_t Piccolo, Grande, Massimo;
};
constexpr LimitiAsse AsseBar{10, 100, 5000};
constexpr LimitiAsse AsseRpm{100, 1000, 6000};
// One step of a breakpoint, held between its neighbours (the lower bound wins when they cross).
int32_t PassoAsse(int32_t v, Tasto t, bool grande, const LimitiAsse& a, int32_t inferiore, int32_t superiore);

// One step of a map cell, with the probe's limits; the text is returned unchanged when not a number.
QString PassoCella(const QString& testo, Tasto t, bool grande, ModoCelle modo, int sondaPos);
// One dialog operation on a map cell, with the probe's limits; unchanged when not a number.
QString OperazioneCella(const QString& testo, double valore, int operazione, ModoCelle modo, int sondaPos);
// The whole map as 48 entries, column by column. A cell that is not a number gets a skipped entry.
ListaModifiche CodaMappa(const std::array<std::array<QString, NumColonne>, NumRighe>& celle, ModoCelle modo);
// A whole axis: entry i assigns the value of text i to element primo + i (skipped when not a number).
ListaModifiche CodaAsse(const QStringList& testi, int primo);
// Adds `nuove` to an edit list still waiting to be written: an entry that assigns a whole element takes the
// place of every earlier entry of that element, one that changes some of its bits follows them; skipped
// entries (no element) are left out.
void UnisciModifiche(ListaModifiche& lista, const ListaModifiche& nuove);

// ---------------------------------------------------------------- levels
enum Livello { AltoAnte = 0, BassoAnte = 1, AltoPost = 2, BassoPost = 3 };
inline bool LivelloAlto(int l) { return l == AltoAnte || l == AltoPost; }
inline int Partner(int l) { return l ^ 1; }
int32_t MassimoLivello_mV(int sondaPos);
// The typed level limited to 0..maximum and rounded to 10 mV, as text; empty when not a number.
std::optional<QString> VerificaLivello(const QString& testo, int sondaPos);
// The bound that took a typed level's place: none, the range of every level (0 V), the probe type's
// maximum, or the partner level of the same probe.
enum class Limite { Nessuno, Minimo, Massimo, Partner };
// Which end of the range a typed level crosses (Nessuno when it is within it, or not a number).
Limite LimiteIntervallo(const QString& testo, int sondaPos);
struct ConfermaLivello {
    QString TestoPartner;   // the box text after the partner rule (before rounding to counts)
    bool DalPartner = false;   // the partner's level took the box's place
    Modifica Voce;
    QString TestoFinale;    // the volts the count stands for
};
// The partner rule, the count and the one entry, for a checked box text.
ConfermaLivello ConfermaLivelloTesto(int livello, const QString& testo, const QString& testoPartner);
// What the installer is told when a bound took the place of the level typed: which level, what it now
// is, what was typed, which bound and why. `limite` the bound, `testoLimite` its value in volts (the
// partner's level, or the maximum), `tipoSonda` the probe type's name. Empty for Limite::Nessuno.
QString AvvisoLivello(int livello, Limite limite, const QString& digitato, const QString& finale,
                      const QString& testoLimite, const QString& tipoSonda);
// The dictionary's section of these notices.
SezioneLetta SezioneMessaggiLivelli();

// ---------------------------------------------------------------- working point
// The last breakpoint not above the live value (the first when it is below all); a breakpoint that
// cannot be read counts as above every value.
int CellaLavoro(const std::vector<std::optional<double>>& breakpoint, double vivo);

// ---------------------------------------------------------------- value dialog
struct EsitoValore {
    bool Valido = false;
    bool Svuota = false;     // the box is emptied before the message
    QString Messaggio;       // shown when not empty
    double Valore = 0;
};
// option 0, 1, 2: linear -100..100, percent -50..50, absolute -127..127.
EsitoValore VerificaValoreDialogo(const QString& testo, int opzione);

}  // namespace lambda
