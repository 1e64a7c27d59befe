// The autotuning parameter file: key=value lines, exact keys, integers rounded half to even.
#include "pages/autotuning/ModTaratura.h"
#include "link/ModBlck.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace ModTaratura {

int32_t TempTaratura = 50, RpmMinimi = 200;
double AttesaMinimo_ms = 0, FreqCampioniMinimo_ms = 0;
int32_t NumCampioniMinimo = 0;
int32_t RpmMassimo = 0;
double AttesaMassimo_ms = 0, FreqCampioniMassimo_ms = 0;
int32_t NumCampioniMassimo = 0;
double PrimaAttesa_ms = 0, AttesaCorrInj_ms = 0, FreqCampioniCorrInj_ms = 0;
int32_t NumCampioniCorrInj = 0, CicliInTolleranzaInj = 0, MaxCicliNonInTolleranzaInj = 0, TolleranzaCorrezioneInj = 0,
        StepCorrezioneInj = 0, MassimaCorrezioneInj_us = 0;
double AttesaRitornoMinimo_ms = 0, AttesaCorrMinimo_ms = 0, FreqCampioniCorrMinimo_ms = 0;
int32_t NumCampioniCorrMinimo = 0, CicliInTolleranzaMinimo = 0, MaxCicliNonInTolleranzaMinimo = 0,
        TolleranzaCorrezioneMinimo = 0, StepCorrezioneMinimo = 0, MassimaCorrezioneMinimo_us = 0;
int32_t MassimaCorrezione_us = 0, MinimaCorrezione_us = 0, AddTempoInj_usec = 0, SecondoSettore = 0, TerzoSettore = 0;

int32_t FaseTaratura = 0;
int32_t EsitoTaratura = TaraturaOk;
bool FlagAnnullaTaratura = false;
bool FlagConfermaTaratura = false;
int32_t TipoIniettoreScelto = -1;
Blocco CopiaBlocco2Taratura, CopiaBlocco3Taratura;
int32_t BitCngTaratura = 0;
int32_t LettureRpmBasseResidue = 0;
int32_t TBenzMin = 0, TBenzMax = 0, TGasCil = 0;
int32_t ColonnaMappaMinimo = 0, RigaMappaMinimo = 0, CorrezioneMappaMinimo = 0, CorrezioneFinaleMinimo = 0;
double FattoreScalaMappa = 1.0;

const TipoIniettore& TipoIniettoreCorrente() {
    static const TipoIniettore nessuno;
    if (TipoIniettoreScelto < 0 || TipoIniettoreScelto >= static_cast<int32_t>(ModBlck::TipiIniettore.size()))
        return nessuno;
    return ModBlck::TipiIniettore[static_cast<size_t>(TipoIniettoreScelto)];
}

void ImpostaPredefiniti() {
    RpmMinimi = 200;
    TempTaratura = 50;
}

namespace {

enum class Carburante { Tutti, SoloGpl, SoloCng };

struct Chiave {
    const char* testo;
    std::variant<int32_t*, double*> variabile;
    Carburante carburante = Carburante::Tutti;
};

// In the order the keys are tried.
const std::array<Chiave, 33>& Chiavi() {
    static const std::array<Chiave, 33> chiavi = {{
        {"Temp taratura", &TempTaratura, Carburante::SoloGpl},
        {"Temp taratura cng", &TempTaratura, Carburante::SoloCng},
        {"Rpm minimi", &RpmMinimi},
        {"Attesa minimo ms", &AttesaMinimo_ms},
        {"Num Campioni minimo", &NumCampioniMinimo},
        {"Freq Campioni minimo ms", &FreqCampioniMinimo_ms},
        {"Rpm Massimo", &RpmMassimo},
        {"Attesa massimo ms", &AttesaMassimo_ms},
        {"Num Campioni massimo", &NumCampioniMassimo},
        {"Freq Campioni massimo ms", &FreqCampioniMassimo_ms},
        {"Prima attesa ms", &PrimaAttesa_ms},
        {"Attesa corr inj ms", &AttesaCorrInj_ms},
        {"Num Campioni corr inj", &NumCampioniCorrInj},
        {"Freq Campioni corr inj ms", &FreqCampioniCorrInj_ms},
        {"Cicli in tolleranza inj", &CicliInTolleranzaInj},
        {"Max cicli non in tolleranza inj", &MaxCicliNonInTolleranzaInj},
        {"Tolleranza in correzione inj %", &TolleranzaCorrezioneInj},
        {"Step di Correzione inj %", &StepCorrezioneInj},
        {"Massima correzione inj us", &MassimaCorrezioneInj_us},
        {"Attesa ritorno minimo ms", &AttesaRitornoMinimo_ms},
        {"Attesa corr minimo ms", &AttesaCorrMinimo_ms},
        {"Num Campioni corr minimo", &NumCampioniCorrMinimo},
        {"Freq Campioni corr minimo ms", &FreqCampioniCorrMinimo_ms},
        {"Cicli in tolleranza minimo", &CicliInTolleranzaMinimo},
        {"Max cicli non in tolleranza minimo", &MaxCicliNonInTolleranzaMinimo},
        {"Tolleranza in correzine minimo %", &TolleranzaCorrezioneMinimo},
        {"Step di Correzione minimo %", &StepCorrezioneMinimo},
        {"Massima correzione minimo us", &MassimaCorrezioneMinimo_us},
        {"Massima Correzione us", &MassimaCorrezione_us},
        {"Minima correzione us", &MinimaCorrezione_us},
        {"AddTempoInj_usec", &AddTempoInj_usec},
        {"SecondoSettore %", &SecondoSettore},
        {"TerzoSettore %", &TerzoSettore},
    }};
    return chiavi;
}

struct Assegnazione {
    std::variant<int32_t*, double*> variabile;
    std::variant<int32_t, double> valore;
};

}  // namespace

EsitoLettura CaricaParametriTaratura(const QString& path) {
    const auto& b3 = ModBlck::Blocchi.size() > BloccoConfigurazione ? ModBlck::Blocchi[BloccoConfigurazione].Val
                                                                      : std::vector<int32_t>();
    const bool cng = b3.size() > 33 && (b3[33] & 0x20) != 0;
    return CaricaParametriTaratura(path, cng);
}

EsitoLettura CaricaParametriTaratura(const QString& path, bool cng) {
    EsitoLettura esito;
    if (!ModGlobFunct::FileEsiste(path)) {
        esito.problema = EsitoLettura::FileMancante;
        return esito;
    }
    const QStringList righe = ModBlck::LeggiFileQualsiasi(path);

    std::vector<Assegnazione> assegnazioni;
    for (qsizetype n = 0; n < righe.size(); ++n) {
        const QStringList parti = righe[n].split(QLatin1Char('='));
        const QString chiave = parti[0];
        const QString valore = parti.size() > 1 ? parti[1] : QString();
        for (const Chiave& c : Chiavi()) {
            if (chiave != QLatin1String(c.testo)) continue;
            if ((c.carburante == Carburante::SoloGpl && cng) || (c.carburante == Carburante::SoloCng && !cng)) break;
            const auto numero = ModGlobFunct::LeggiNumero(valore);
            std::optional<std::variant<int32_t, double>> convertito;
            if (numero && std::holds_alternative<double*>(c.variabile)) {
                convertito = *numero;
            } else if (numero) {
                const int64_t intero = ModGlobFunct::Arrotonda(*numero);
                if (std::abs(*numero) < 4.0e9 && intero >= std::numeric_limits<int32_t>::min() &&
                    intero <= std::numeric_limits<int32_t>::max())
                    convertito = static_cast<int32_t>(intero);
            }
            if (!convertito) {
                esito = {EsitoLettura::ValoreNonNumerico, chiave, valore, static_cast<int>(n + 1)};
                return esito;
            }
            assegnazioni.push_back({c.variabile, *convertito});
            break;
        }
    }

    // The sample counts as they will stand once the file is applied.
    for (int32_t* conteggio : {&NumCampioniMinimo, &NumCampioniMassimo, &NumCampioniCorrInj, &NumCampioniCorrMinimo}) {
        int32_t finale = *conteggio;
        for (const Assegnazione& a : assegnazioni)
            if (std::holds_alternative<int32_t*>(a.variabile) && std::get<int32_t*>(a.variabile) == conteggio)
                finale = std::get<int32_t>(a.valore);
        if (finale < 0) {
            for (const Chiave& c : Chiavi())
                if (std::holds_alternative<int32_t*>(c.variabile) && std::get<int32_t*>(c.variabile) == conteggio)
                    esito.chiave = QLatin1String(c.testo);
            esito.problema = EsitoLettura::ConteggioNegativo;
            esito.valore = QString::number(finale);
            return esito;
        }
    }

    for (const Assegnazione& a : assegnazioni) {
        if (std::holds_alternative<int32_t*>(a.variabile)) *std::get<int32_t*>(a.variabile) = std::get<int32_t>(a.valore);
        else *std::get<double*>(a.variabile) = std::get<double>(a.valore);
    }
    return esito;
}

}  // namespace ModTaratura
