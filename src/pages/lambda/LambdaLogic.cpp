// What the lambda page does, apart from the widgets (see the header).
#include "pages/lambda/LambdaLogic.h"
#include "pages/ListLogic.h"
#include "lingue/ClsLingue.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace lambda {

namespace {

// Converts between the counts held in the emulation block, the texts shown on the page and the
// edit entries that change the block. Reading goes through CalcolaVista, which turns block
// elements into optional texts and flags. Writing starts from texts: PassoCella and
// OperazioneCella change one cell, CodaMappa and CodaAsse turn whole grids into entries, and
// UnisciModifiche joins entries to those still waiting. A typed level passes VerificaLivello
// before ConfermaLivelloTesto, which expects a checked text. One count is 19.6 mV, so voltages are
// rounded on the way in and cut to 10 mV on the way out.
std::optional<int32_t> Elemento(const std::vector<int32_t>& val, int i) {
    if (i < 0 || static_cast<size_t>(i) >= val.size()) return std::nullopt;
    return val[static_cast<size_t>(i)];
}

// Gives the position in the table, not the code; with duplicate codes the first record wins.
int CercaSonda(const std::vector<SondaLambda>& sonde, int32_t codice) {
    for (size_t i = 0; i < sonde.size(); ++i)
        if (sonde[i].Codice == codice) return static_cast<int>(i);
    return -1;
}

// Centivolts as volts text.
QString TestoCentivolt(int32_t c) { return TestoNumero(c / 100.0); }

// Counts back to volts truncated to 10 mV, as centivolts.
int32_t CentivoltDaConteggi(int32_t n) { return R(n * PassoEmulazione_mV) / 10; }

const QString MarcatoreLivelli = QStringLiteral("[Msg_LivelliEmulazione]");
// AvvisoLivello picks these texts by position, counting from 1, so their order must hold: 1 to 4
// name the levels in the order of the Livello enum, 5 to 8 are the sentences. In them %1 is the
// level's name, %2 the final value, %3 the typed one, %4 the bound and %5 the probe type.
constexpr std::array<const char*, 8> LivelliInglesi = {
    "upstream high level",
    "upstream low level",
    "downstream high level",
    "downstream low level",
    "The %1 is %2 V, not %3 V as typed: a level is never below 0 V.",
    "The %1 is %2 V, not %3 V as typed: with the lambda probe type \"%5\" a level goes up to %4 V at most.",
    "The %1 is %2 V, not %3 V as typed: a high level is never below the low level of its probe, which is %4 V. To "
    "set it lower, lower the low level first.",
    "The %1 is %2 V, not %3 V as typed: a low level is never above the high level of its probe, which is %4 V. To "
    "set it higher, raise the high level first.",
};
QString TestoLivelli(int n) { return VoceSezionePropria(MarcatoreLivelli, LivelliInglesi, n); }

QString LimitaTensione(const QString& testo, int sondaPos) {
    const auto v = LeggiNumero(testo);
    if (!v) return testo;
    // 4.99 V is what 255 counts read as: 255 x 19.6 = 4998 mV, cut to 499 centivolts.
    // OperazioneCella holds the same ranges in millivolts, so a change here belongs there too.
    double minimo = 0, massimo = 4.99;
    if (sondaPos == 1) massimo = 1;
    if (sondaPos == 4) minimo = 0.8, massimo = 1.6;
    if (*v > massimo) return TestoNumero(massimo);
    if (*v < minimo) return TestoNumero(minimo);
    return testo;
}

}  // namespace

// Position -1, which CalcolaVista passes when the stored type is absent or unknown, falls under
// volts.
ModoCelle ModoPerSonda(int posizione) {
    return (posizione == 0 || posizione == 5) ? CelleOffset : CelleTensione;
}

int32_t R(double v) {
    if (!std::isfinite(v)) return 0;
    // The clamp must come before the cast, since converting a double outside the 32-bit range to
    // an integer is undefined in C++.
    const double limitato = std::clamp(v, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                       static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(ModGlobFunct::Arrotonda(limitato));
}

std::optional<double> LeggiNumero(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString TestoNumero(double v) {
    if (v == 0) v = 0;   // no "-0"
    // Fifteen significant digits hide binary residue: 0.1 + 0.2 gives 0.3, not
    // 0.30000000000000004.
    QString t = QString::number(v, 'g', 15);
    t.replace(QLatin1Char('.'), ModMain::SeparatoreDecimale);
    return t;
}

QString CorreggiSeparatore(const QString& text, const QString& separatore) {
    QString t = text;
    if (separatore == QLatin1String("."))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (separatore == QLatin1String(","))
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString TestoVolt(int32_t conteggi) { return TestoCentivolt(CentivoltDaConteggi(conteggi)); }

// 1000 mV gives (1000 - 19.6) / 19.6 = 50.02, so 50 counts, one fewer than the 51 that
// ConteggiDaVolt gives for a typed 1 V. The two are not interchangeable.
int32_t ConteggiDifetto(int32_t mV) { return R((mV - PassoEmulazione_mV) / PassoEmulazione_mV); }

int32_t ConteggiDaVolt(double volt) { return R(R(volt * 1000) / PassoEmulazione_mV); }

Modifica ModificaAbilEmula(int listIndex) {
    // The mask selects the bit to change, so the value is a plain 0 or 1 and the other bits of the
    // options element stay out of the edit.
    return {listIndex != 0 ? 1 : 0, ElOpzioni, BitAbilEmulazioneSonda};
}

std::optional<Modifica> ModificaRitardo(const QString& testoVoce) {
    const auto v = LeggiNumero(testoVoce);
    if (!v) return std::nullopt;
    // The item texts are in seconds and the element is in milliseconds: "0,5" queues 500.
    return Modifica{R(*v * 1000), ElRitardo, 0};
}

Modifica ModificaSonda(int sonda, int listIndex) { return {listIndex, sonda == 1 ? ElSonda1 : ElSonda2, 0}; }

std::optional<SceltaSonda> ModificheSceltaSonda(int posizione, const std::vector<SondaLambda>& sonde) {
    const int k = CercaSonda(sonde, posizione);
    if (posizione < 0 || k < 0) return std::nullopt;
    const SondaLambda& s = sonde[static_cast<size_t>(k)];
    SceltaSonda out;
    out.Blocco3 = {Modifica{posizione, ElTipoSonda, 0}};
    // The list's size before each push is the offset from ElLivelli, so the order of the four
    // values must match elements 65 to 68.
    for (int32_t mV : {s.AltoAnte, s.BassoAnte, s.AltoPost, s.BassoPost})
        out.Blocco11.push_back({ConteggiDifetto(mV), ElLivelli + static_cast<int>(out.Blocco11.size()), 0});
    out.Modo = ModoPerSonda(posizione);
    const int32_t a = out.Blocco11[0].Valore, b = out.Blocco11[1].Valore;
    // An offset of zero is stored as 127. In volts the whole map starts midway between the two
    // front levels: 50 and 10 counts give 30.
    const int32_t v = out.Modo == CelleOffset ? 127 : R((a - b) / 2.0 + b);
    out.Blocco11.resize(4 + NumRighe * NumColonne);
    // Slots and elements both run column by column: row 1, column 2 goes to slot 4 + 8 + 1 = 13
    // and element 16 + 8 + 1 = 25.
    for (int c = 0; c < NumColonne; ++c)
        for (int r = 0; r < NumRighe; ++r) out.Blocco11[static_cast<size_t>(4 + c * NumRighe + r)] = {v, ElementoCella(r, c), 0};
    return out;
}

// Items are compared by the value they would write, not by their text, so "0.5" and "0,5" both
// match a stored 500.
int IndiceRitardo(const QStringList& voci, int32_t ritardo_ms) {
    return lists::ItemHeld(voci.size(), ritardo_ms, [&](int i) -> std::optional<int32_t> {
        if (const auto m = ModificaRitardo(voci[i])) return m->Valore;
        return std::nullopt;
    }, {BloccoEmulazioneLambda, ElRitardo});
}

Vista CalcolaVista(const std::vector<int32_t>& blocco2, const std::vector<int32_t>& blocco3,
                   const std::vector<int32_t>& blocco11, const std::vector<SondaLambda>& sonde,
                   const QStringList& vociRitardo) {
    Vista v;
    const auto tipo = Elemento(blocco3, ElTipoSonda);
    // A missing element and a code absent from the table both give -1. That differs from position
    // 0, no probe: with -1 the signal lists stay enabled and the enable bit alone decides the
    // levels and the delay.
    const int p = tipo ? CercaSonda(sonde, *tipo) : -1;
    const auto opzioni = Elemento(blocco2, ElOpzioni);
    const bool E = opzioni && (*opzioni & BitAbilEmulazioneSonda) != 0;
    v.SondaSel = p;
    v.BarraLambdaVisibile = p > 0;
    v.AnteAbilitato = p != 5 && p != 0 && E;
    v.PostAbilitato = p != 0 && E;
    if (opzioni) v.AbilEmula = E ? 1 : 0;
    // Three results are kept apart: empty when the block lacks the element, -1 when its value is
    // outside 0 to 2, otherwise the list index.
    auto tipoSegnale = [&](int el) -> std::optional<int> {
        const auto e = Elemento(blocco11, el);
        if (!e) return std::nullopt;
        return (*e >= 0 && *e <= 2) ? *e : -1;
    };
    v.Sonda1 = tipoSegnale(ElSonda1);
    v.Sonda2 = tipoSegnale(ElSonda2);
    if (const auto r = Elemento(blocco11, ElRitardo)) v.Ritardo = IndiceRitardo(vociRitardo, *r);
    for (int i = 0; i < 4; ++i)
        if (const auto e = Elemento(blocco11, ElLivelli + i)) v.Livelli[static_cast<size_t>(i)] = TestoVolt(*e);
    for (int c = 0; c < NumColonne; ++c)
        if (const auto e = Elemento(blocco11, ElAsseGiri + c)) v.Rpm[static_cast<size_t>(c)] = QString::number(*e);
    for (int r = 0; r < NumRighe; ++r)
        if (const auto e = Elemento(blocco11, ElAssePressione + r)) v.Bar[static_cast<size_t>(r)] = QString::number(*e);
    v.Modo = ModoPerSonda(p);
    // In offset mode a stored 120 shows as "-7"; the subtraction is done in 64 bits so that a very
    // low stored value cannot overflow. CodaMappa makes the reverse conversion.
    for (int r = 0; r < NumRighe; ++r)
        for (int c = 0; c < NumColonne; ++c)
            if (const auto e = Elemento(blocco11, ElementoCella(r, c)))
                v.Mappa[static_cast<size_t>(r)][static_cast<size_t>(c)] =
                    v.Modo == CelleOffset ? QString::number(static_cast<int64_t>(*e) - 127) : TestoVolt(*e);
    v.SondeAbilitate = p != 0;
    v.RitardoAbilitato = p != 0 && E;
    // Emulation can be switched unless both signal kinds are 0; a missing kind counts as -1 and so
    // leaves the control enabled.
    v.AbilEmulaAbilitato = v.Sonda1.value_or(-1) != 0 || v.Sonda2.value_or(-1) != 0;
    return v;
}

Tasto DirezioneTasto(int keyCode, bool asse) {
    switch (keyCode) {
    case 187: case 107: return Tasto::Su;
    case 189: case 109: return Tasto::Giu;
    case 120: return asse ? Tasto::Su : Tasto::Nessuno;
    case 119: return asse ? Tasto::Giu : Tasto::Nessuno;
    default: return Tasto::Nessuno;
    }
}

bool PassoGrande(int shiftMask) { return shiftMask == 1; }

// The sum is taken in 64 bits so it cannot overflow before it is limited. From 2950 a large rpm
// step up gives 3950, held to 3500 if that is the upper neighbour. With no direction the value is
// still brought within the bounds.
int32_t PassoAsse(int32_t v, Tasto t, bool grande, const LimitiAsse& a, int32_t inferiore, int32_t superiore) {
    const int64_t passo = grande ? a.Grande : a.Piccolo;
    int64_t n = static_cast<int64_t>(v) + (t == Tasto::Su ? passo : t == Tasto::Giu ? -passo : 0);
    if (n > superiore) n = superiore;
    if (n < inferiore) n = inferiore;
    return static_cast<int32_t>(n);
}

QString PassoCella(const QString& testo, Tasto t, bool grande, ModoCelle modo, int sondaPos) {
    const auto v = LeggiNumero(testo);
    if (!v || t == Tasto::Nessuno) return testo;
    const double segno = t == Tasto::Su ? 1 : -1;
    if (modo == CelleOffset) {
        const int64_t n = R(*v) + static_cast<int64_t>(segno * (grande ? 10 : 1));
        if (n > 127) return QStringLiteral("127");
        if (n < -127) return QStringLiteral("-127");
        return QString::number(n);
    }
    // The step is made in millivolts and then settled on a whole count. From "1" a small step up
    // gives 1020 mV, 52 counts, shown as 1.01; a step down from there gives 990 mV, 51 counts,
    // which reads as 1 again. Rounding to the nearest count makes up for the digits cut from the
    // text.
    int32_t m = R(*v * 1000);
    m = R(m + segno * (grande ? 5 : 1) * PassoEmulazione_mV);
    const int32_t n = R(m / PassoEmulazione_mV);
    return LimitaTensione(TestoCentivolt(CentivoltDaConteggi(n)), sondaPos);
}

QString OperazioneCella(const QString& testo, double valore, int operazione, ModoCelle modo, int sondaPos) {
    const auto v = LeggiNumero(testo);
    if (!v) return testo;
    // Thousandths serve both modes: millivolts for a voltage, thousandths of a step for an offset.
    // Adding 10 per cent to 2 V gives 2200, then 112 counts, shown as 2.19.
    int32_t x = R(*v * 1000);
    switch (operazione) {
    case OpLineare: x = R(x + valore * 1000); break;
    case OpAssoluta: x = R(valore * 1000); break;
    case OpPercentuale: x = R((valore / 100 + 1) * x); break;
    default: break;
    }
    int32_t minimo = 0, massimo = 4990;
    if (modo == CelleOffset) minimo = -127000, massimo = 127000;
    else if (sondaPos == 1) massimo = 1000;
    else if (sondaPos == 4) minimo = 800, massimo = 1600;
    x = std::clamp(x, minimo, massimo);
    // The division must be in floating point so that R sees the fraction: an offset of 5 less 50
    // per cent is 2500, which becomes 2 because halves go to even.
    if (modo == CelleOffset) return QString::number(R(x / 1000.0));
    return TestoCentivolt(CentivoltDaConteggi(R(x / PassoEmulazione_mV)));
}

ListaModifiche CodaMappa(const std::array<std::array<QString, NumColonne>, NumRighe>& celle, ModoCelle modo) {
    // The list has its full length from the start, so an unreadable cell leaves the positions of
    // the others unchanged.
    ListaModifiche out(static_cast<size_t>(NumRighe * NumColonne));
    for (int c = 0; c < NumColonne; ++c)
        for (int r = 0; r < NumRighe; ++r) {
            Modifica& m = out[static_cast<size_t>(c * NumRighe + r)];
            const auto v = LeggiNumero(celle[static_cast<size_t>(r)][static_cast<size_t>(c)]);
            if (!v) continue;   // stays a skipped entry
            // This undoes the display conversion: an offset of -7 is stored as 120, and 1.96 V as
            // 1960 / 19.6 = 100 counts.
            m = {modo == CelleOffset ? R(*v + 127) : R(*v * 1000 / PassoEmulazione_mV), ElementoCella(r, c), 0};
        }
    return out;
}

ListaModifiche CodaAsse(const QStringList& testi, int primo) {
    ListaModifiche out(static_cast<size_t>(testi.size()));
    for (int i = 0; i < testi.size(); ++i)
        if (const auto v = LeggiNumero(testi[i])) out[static_cast<size_t>(i)] = {R(*v), primo + i, 0};
    return out;
}

// The two arguments must be different lists, because `lista` is changed while `nuove` is being
// walked.
void UnisciModifiche(ListaModifiche& lista, const ListaModifiche& nuove) {
    for (const Modifica& m : nuove) {
        if (m.Indice < 0) continue;
        // A zero mask assigns the whole element, which makes earlier entries for it pointless, bit
        // changes included. A masked entry leaves them in place and goes last, so it applies on
        // top of them.
        if (m.Maschera == 0)
            lista.erase(std::remove_if(lista.begin(), lista.end(), [&m](const Modifica& l) { return l.Indice == m.Indice; }),
                        lista.end());
        lista.push_back(m);
    }
}

int32_t MassimoLivello_mV(int sondaPos) {
    switch (sondaPos) {
    case 1: return 1000;
    case 4: return 1600;
    case 5: return 255000;
    default: return 5000;
    }
}

std::optional<QString> VerificaLivello(const QString& testo, int sondaPos) {
    const auto v = LeggiNumero(testo);
    if (!v) return std::nullopt;
    // "1,234" becomes 1234 mV and then "1.23" or "1,23", depending on the separator. The result is
    // not yet on a whole count; ConfermaLivelloTesto does that.
    int32_t m = R(*v * 1000);
    m = std::min(m, MassimoLivello_mV(sondaPos));
    m = std::max(m, 0);
    return TestoCentivolt(R(m / 10.0));
}

// Needs the text as typed, since VerificaLivello's result is already inside the range. Both round
// to whole millivolts first, so 1.0004 V counts as within a 1 V maximum.
Limite LimiteIntervallo(const QString& testo, int sondaPos) {
    const auto v = LeggiNumero(testo);
    if (!v) return Limite::Nessuno;
    const int32_t m = R(*v * 1000);
    if (m > MassimoLivello_mV(sondaPos)) return Limite::Massimo;
    if (m < 0) return Limite::Minimo;
    return Limite::Nessuno;
}

ConfermaLivello ConfermaLivelloTesto(int livello, const QString& testo, const QString& testoPartner) {
    ConfermaLivello out;
    out.TestoPartner = testo;
    const auto v = LeggiNumero(testo);
    const auto p = LeggiNumero(testoPartner);
    // Equal levels are allowed. With a low level of 0.49 V, a high level typed as 0.3 is replaced
    // by 0.49, which is 25 counts. If either text is not a number the rule is skipped.
    out.DalPartner = v && p && (LivelloAlto(livello) ? *p > *v : *p < *v);
    if (out.DalPartner) out.TestoPartner = testoPartner;
    const int32_t n = ConteggiDaVolt(LeggiNumero(out.TestoPartner).value_or(0));
    out.Voce = {n, ElLivelli + livello, 0};
    out.TestoFinale = TestoVolt(n);
    return out;
}

QString AvvisoLivello(int livello, Limite limite, const QString& digitato, const QString& finale,
                      const QString& testoLimite, const QString& tipoSonda) {
    const QString nome = TestoLivelli((livello & 3) + 1);
    switch (limite) {
    // The multi-argument arg() fills all the places in one pass, so a "%" sequence inside the
    // typed text or the probe name is not expanded again.
    case Limite::Minimo: return TestoLivelli(5).arg(nome, finale, digitato);
    case Limite::Massimo: return TestoLivelli(6).arg(nome, finale, digitato, testoLimite, tipoSonda);
    case Limite::Partner: return TestoLivelli(LivelloAlto(livello) ? 7 : 8).arg(nome, finale, digitato, testoLimite);
    case Limite::Nessuno: break;
    }
    return {};
}

SezioneLetta SezioneMessaggiLivelli() { return SezionePropria(MarcatoreLivelli, LivelliInglesi); }

// The search stops at the first breakpoint above the live value, so it relies on ascending order.
// With 1000, 2000 and 3000, a live 2500 gives index 1 and a live 500 gives 0; an empty list gives
// 0 too.
int CellaLavoro(const std::vector<std::optional<double>>& breakpoint, double vivo) {
    int i = 0;
    const int n = static_cast<int>(breakpoint.size());
    while (i < n && breakpoint[static_cast<size_t>(i)] && *breakpoint[static_cast<size_t>(i)] <= vivo) ++i;
    if (i == 0) i = 1;
    return i - 1;
}

EsitoValore VerificaValoreDialogo(const QString& testo, int opzione) {
    // The limits follow the option order linear, per cent, absolute, and the bounds themselves are
    // accepted: 50 per cent passes, 50.5 does not. Valore is filled in just for an accepted text.
    static const int limiti[3] = {100, 50, 127};
    const int limite = limiti[std::clamp(opzione, 0, 2)];
    EsitoValore e;
    if (testo.isEmpty()) {
        e.Messaggio = Lingue.Voce(12);
        return e;
    }
    const auto v = LeggiNumero(testo);
    if (!v) {
        e.Svuota = true;
        e.Messaggio = Lingue.Voce(12);
    } else if (*v > limite) {
        e.Svuota = true;
        e.Messaggio = Lingue.Voce(11) + QStringLiteral(" ") + QString::number(limite);
    } else if (*v < -limite) {
        e.Svuota = true;
        e.Messaggio = Lingue.Voce(10) + QStringLiteral(" -") + QString::number(limite);
    } else {
        e.Valido = true;
        e.Valore = *v;
    }
    return e;
}

}  // namespace lambda
