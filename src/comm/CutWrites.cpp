// Writes the link cut, said by what the unit holds once it has been read again (see CutWrites.h).
#include "comm/CutWrites.h"
#include "comm/FileNotices.h"
#include "link/LinkSteps.h"
#include "link/ModPipe.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "startup/WriteNotices.h"
#include "ui/MessageBoxes.h"
#include <QDir>
#include <algorithm>
#include <array>
#include <memory>

namespace CutWrites {

namespace {

using ModBlck::Blocchi;

const QString Marcatore = QStringLiteral("[Msg_Interrotte]");

enum class Testo {
    Modifica = 1,       // "%1" the change's name
    Tenuta,
    NonTenuta,          // what was not stored follows it, then the next one
    PaginaMostra,
    InParte,            // "%1" what the unit holds, "%2" what it does not
    Operazione,
    NonRiletta,
    Altra,              // "%1" the unit found, "%2" the change's own unit
    NonDistinguibile,   // "%1" the unit found
    NonInviate,         // "%1" the changes' names
    PassiNonScritti,
    PrimoNome,          // the changes' names, one per text of what a failed request did not do
    NonScrittaAltra = 27,   // "%1" the unit found, "%2" the change's own unit
    NonRilettaFine,
    ProgrammaSiChiude,
    SalvataggioNonFatto,    // "%1" the file
    FileNonInviato,         // "%1" the file
};

constexpr std::array<const char*, 31> TestiInglesi = {
    "The link was cut during this change: %1.",
    "Read again once it was connected, the control unit holds this change: it was stored.",
    "Read again once it was connected, the control unit does not hold this change.",
    "The page shows what the control unit holds; make the change again.",
    "Read again once it was connected, the control unit holds only part of this change. It holds: %1. It does "
    "not hold: %2. The page shows what the control unit holds; make the missing part again.",
    "The control unit has been read again once it was connected: the pages show what it holds now, and so whether "
    "the change was made.",
    "The control unit could not be read again, so whether it holds this change is not known: it may hold it. Once "
    "it is connected, the pages show what it holds.",
    "Another control unit answered once the link came back: %1. The change was being written to the control unit "
    "%2, which may hold it; nothing of it was written to the control unit connected now, and the pages show that "
    "unit's values.",
    "The control unit connected now cannot be told apart from the one the change was being written to (%1), so "
    "what it holds of the change is not judged. The pages show its values; make the change again if it is missing.",
    "Not written, because the link was cut before they could be sent: %1. The pages show what the control unit "
    "holds.",
    "Steps made with the keys while the link was being made again were not written; the page shows what the "
    "control unit holds.",
    "clearing the error memory",
    "the configuration and injector settings",
    "the correction map and the petrol-contribution parameters",
    "the changeover between petrol and gas",
    "the injector mode",
    "the number of cylinders",
    "the changeover delays",
    "the compensation tables",
    "the OBD correction map",
    "the production data",
    "the operating options",
    "the installation's fuel and its default settings",
    "the lambda emulation settings",
    "the lambda probe type",
    "the operation asked of the control unit",
    "Asked right before the change was written, another control unit answered: %1. The change was made on the "
    "control unit %2, so it was not written: nothing of it went to the control unit connected now, and the pages "
    "show that unit's values.",
    "The control unit could not be read again, so whether it holds this change is not known: it may hold it.",
    "The program is closing now.",
    "The configuration was not saved to \"%1\": the link was cut before the control unit could be read. Save it "
    "again once the control unit is connected.",
    "\"%1\" was not written to the control unit: the link was cut before it could be sent. The pages show what the "
    "control unit holds.",
};

QString Messaggio(Testo t) { return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(t)); }

// The name of what request `codice` changes, in the order of the texts of what a failed request did not do.
QString Nome(int32_t codice, int lavoro) {
    const int n = static_cast<int>(WriteNotices::NotDone(codice, lavoro)) -
                  static_cast<int>(WriteNotices::Text::ErrorsNotCleared);
    return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(Testo::PrimoNome) + n);
}

QString Percorso(const QString& path) { return QDir::toNativeSeparators(path); }

// A write whose outcome the unit says once it has been read again.
struct Interrotta {
    Inizio inizio;
    std::vector<int32_t> fallite;
    std::optional<ConfigFile::ScritturaFile> file;
    bool riuscita = false;       // a file written whole: said only where the communication program stopped
    bool rifiutata = false;      // the link's gate kept it from the unit on the cable, which did not name its unit
    bool nienteInviato = false;  // no frame that changes a unit went out for it
    bool morto() const { return ModPipe::ProcessiTerminati != inizio.morti; }
};

// Everything waiting to be said, and the notice of a stop held back meanwhile.
struct InSospeso {
    std::vector<Interrotta> scritture;
    std::vector<int32_t> nonInviate;
    QString fileNonSalvato, fileNonScritto;   // the files of a save, and of a file's write, among them
    bool passi = false;
    bool fermato = false;    // the communication program stopped before the reconnection that dropped them
    bool riletta = false;    // a connection has read the unit since
    ModPipe::AvvisoRiavvioTrattenuto avviso;
};
std::unique_ptr<InSospeso> sospeso;

InSospeso& Sospeso() {
    if (!sospeso) sospeso = std::make_unique<InSospeso>();
    return *sospeso;
}

// The unit found now against the one a write began on.
enum class Quale { Stessa, Altra, NonSi };
Quale QualeCentralina(const Interrotta& r) {
    const IdentitaCentralina ora = IdentitaDaTabella();
    const IdentitaCentralina& prima = r.inizio.centralina;
    if (prima.StessaCentralina(ora)) return Quale::Stessa;
    // A write of the production data renames the unit that took it.
    if (r.inizio.codice == RicScriviBlocco5 && ora.Identificabile() && !r.inizio.parti.empty() &&
        Tenuta(r.inizio.parti.front()))
        return Quale::Stessa;
    return prima.AltraCentralina(ora) ? Quale::Altra : Quale::NonSi;
}

QString Nomi(const std::vector<std::string>& sezioni) {
    return ConfigFile::NomiSezioniMancanti(sezioni).join(QStringLiteral(", "));
}

// What a change made on a page left in the unit.
QString DiModifica(const Interrotta& r, bool collegata, bool fine) {
    const QString t = Messaggio(Testo::Modifica).arg(Nome(r.inizio.codice, r.inizio.lavoro)) + QLatin1Char(' ');
    if (!collegata) return t + Messaggio(fine ? Testo::NonRilettaFine : Testo::NonRiletta);
    switch (QualeCentralina(r)) {
        case Quale::Altra:
            return t + Messaggio(r.rifiutata && r.nienteInviato ? Testo::NonScrittaAltra : Testo::Altra)
                           .arg(IdentitaDaTabella().Descrizione(), r.inizio.centralina.Descrizione());
        case Quale::NonSi: return t + Messaggio(Testo::NonDistinguibile).arg(IdentitaDaTabella().Descrizione());
        case Quale::Stessa: break;
    }
    if (r.inizio.parti.empty()) return t + Messaggio(Testo::Operazione);
    std::vector<std::string> tenute, nonTenute;
    for (const Parte& p : r.inizio.parti) (Tenuta(p) ? tenute : nonTenute).push_back(p.sezione);
    if (nonTenute.empty()) return t + Messaggio(Testo::Tenuta);
    if (tenute.empty()) {
        QString nonFatte;
        for (int32_t f : r.fallite.empty() ? std::vector<int32_t>{r.inizio.codice} : r.fallite)
            nonFatte += WriteNotices::Message(WriteNotices::NotDone(f, r.inizio.lavoro)) + QLatin1Char(' ');
        return t + Messaggio(Testo::NonTenuta) + QLatin1Char(' ') + nonFatte + Messaggio(Testo::PaginaMostra);
    }
    return t + Messaggio(Testo::InParte).arg(Nomi(tenute), Nomi(nonTenute));
}

// What a configuration file's write left in the unit; `offerta` gets the question that writes it again, where
// the unit it began on is connected and does not hold it whole and stored.
QString DiFile(const Interrotta& r, bool collegata, bool fine, QString& offerta, QString& intero) {
    using FileNotices::Messaggio;
    using FileNotices::Testo;
    const ConfigFile::ScritturaFile& f = *r.file;
    const QString file = Percorso(f.path);
    const QString acapo = QStringLiteral("\n");
    // In a notice the stop of the communication program is said before it; a question says it here.
    const QString cut = Messaggio(Testo::CollegamentoInterrotto).arg(file);
    // The program ends: what switching the unit off does, where nothing was stored; no offer to write it again.
    const QString allaFine = fine && !f.fatto.memorizzata ? acapo + acapo + Messaggio(Testo::FineNonMemorizzato) : QString();
    if (!collegata)
        return cut + QLatin1Char(' ') + Messaggio(Testo::FileNonRiletto) +
               (fine ? allaFine : acapo + acapo + Messaggio(Testo::ScriviDopoCollegamento));
    const QString trovata = IdentitaDaTabella().Descrizione(), sua = r.inizio.centralina.Descrizione();
    switch (QualeCentralina(r)) {
        case Quale::Altra: {
            // Kept from the cable by the gate before anything went out: the file was not written at all.
            if (r.rifiutata && r.nienteInviato) return Messaggio(Testo::FileRifiutatoAltra).arg(trovata, file, sua) + allaFine;
            if (f.fatto.memorizzata && f.fatto.nonScritte.empty())
                return cut + QLatin1Char(' ') + Messaggio(Testo::FileInteroAltra).arg(trovata, file, sua);
            const QString confermate =
                f.fatto.scritte.empty() ? Messaggio(Testo::Niente) : Nomi(f.fatto.scritte);
            return cut + QLatin1Char(' ') + Messaggio(Testo::FileAltraCentralina).arg(trovata, file, sua, confermate) +
                   allaFine;
        }
        case Quale::NonSi:
            return cut + QLatin1Char(' ') + Messaggio(Testo::FileNonDistinguibile).arg(file, trovata) + allaFine;
        case Quale::Stessa: break;
    }
    std::vector<std::string> tenute, nonTenute;
    for (const auto& [sezione, dati] : f.fatto.dati)
        (ConfigFile::DatiTenuti(sezione, dati) ? tenute : nonTenute).push_back(sezione);
    if (nonTenute.empty() && f.fatto.memorizzata) {
        intero = f.path;
        return Messaggio(Testo::ScrittoComunque).arg(file);
    }
    QString testo = (r.morto() ? Messaggio(Testo::ScritturaInterrotta).arg(ModPipe::OraUltimoArresto(), file) : cut) +
                    QLatin1Char(' ');
    if (tenute.empty()) {
        testo += Messaggio(Testo::NienteScritto);
    } else if (nonTenute.empty()) {
        testo += Messaggio(Testo::NonMemorizzato);
    } else {
        // Whether the mix is stored is what the unit confirmed of the store command.
        testo += Messaggio(f.fatto.memorizzata ? Testo::ScrittoInParteMemorizzato : Testo::ScrittoInParte) + acapo +
                 acapo + ConfigFile::TestoSezioniScritte(tenute, nonTenute);
    }
    if (fine) return testo + allaFine;
    offerta = (r.morto() ? Messaggio(Testo::ScriviDiNuovo) : Messaggio(Testo::ScriviDiNuovoCollegata)).arg(file);
    return testo;
}

}  // namespace

bool Scrive(int32_t codice) {
    switch (codice) {
        case RicNessuna:
        case RicLeggiBlocco3:
        case RicSalvaFile:
        case RicLeggiFreezeFrame: return false;
        default: return true;
    }
}

std::vector<Parte> Attese(int32_t codice, int lavoro) {
    using namespace ModBlck;
    // A prepared frame carries the block's data after its four header bytes, up to its checksum.
    auto trama = [](const char* sezione, const ByteString& frame) {
        return Parte{sezione, frame.size() > 5 ? frame.substr(4, frame.size() - 5) : ByteString(), {}};
    };
    auto lista = [](const char* sezione, const ListaModifiche& modifiche) { return Parte{sezione, {}, modifiche}; };
    // A map write sends the chunks that differ from what the unit is known to hold.
    auto mappa = [](const char* prefisso, const Mappa& m, const Mappa& tenuta) {
        std::vector<Parte> parti;
        for (int k = 0; k < 5; ++k)
            if (const ByteString pezzo = ConfigFile::PezzoDellaMappa(m, k); pezzo != ConfigFile::PezzoDellaMappa(tenuta, k))
                parti.push_back({prefisso + std::to_string(k) + "]", pezzo, {}});
        return parti;
    };
    switch (codice) {
        case RicScriviBlocco3: return {lista("[BLK_3]", ModificheBlocco3)};
        case RicScriviBlocco2: return {lista("[BLK_2]", ModificheBlocco2)};
        case RicScriviEmulazione: return {lista("[EMULA_LAMBDA]", ModificheBlocco11)};
        case RicScriviBlocco3Emulazione: return {lista("[BLK_3]", ModificheBlocco3), lista("[EMULA_LAMBDA]", ModificheBlocco11)};
        case RicScriviBlocco5: return {trama("[COLL]", TramaBlocco5)};
        case RicScriviBlocco6: return {trama("[RIT_COM]", TramaBlocco6)};
        case RicScriviCompensazioni: {
            std::vector<Parte> parti;
            const auto scelta = [](int32_t s) { return SelezioneCompensazione == CompTutte || SelezioneCompensazione == s; };
            if (scelta(CompTempGas)) parti.push_back(trama("[COM_GAS]", TramaBlocco8));
            if (scelta(CompTempRiduttore)) parti.push_back(trama("[COM_RID]", TramaBlocco7));
            if (scelta(CompPressione)) parti.push_back(trama("[COM_PRESS]", TramaBlocco9));
            return parti;
        }
        case RicScriviMappa: {
            std::vector<Parte> parti = mappa("[MAP_", MappaCorrezione, MappaCorrezioneUndo);
            if (ParametriMappa != ParametriMappaUndo)
                parti.push_back({"[BLK_5]", ByteString(ParametriMappa.begin(), ParametriMappa.end()), {}});
            return parti;
        }
        case RicScriviMappaObd: return mappa("[ADAT_", MappaObd, MappaObdUndo);
        // The number of cylinders is block 3's element 1 once the sequence is over.
        case RicSequenzaBlocco3:
            if (lavoro == 2) return {lista("[BLK_3]", {Modifica{SequenzaIndice, 1, 0}})};
            return {};
        default: return {};
    }
}

bool Tenuta(const Parte& parte) {
    const bool conModifiche = std::any_of(parte.modifiche.begin(), parte.modifiche.end(),
                                          [](const Modifica& m) { return m.Indice >= 0; });
    if (!conModifiche) return ConfigFile::DatiTenuti(parte.sezione, parte.dati);
    const std::optional<int> blocco = ConfigFile::BloccoDellaSezione(parte.sezione);
    if (!blocco || size_t(*blocco) >= Blocchi.size()) return false;
    // The unit's own values, as its last reply holds them (the table may mark bits of its own in them).
    Blocco letto = Blocchi[*blocco];
    if (!ModBlck::DecodificaMessaggio(Blocchi[*blocco].Risposta, letto)) return false;
    Blocco modificato = letto;
    ModBlck::ApplicaModifiche(modificato, parte.modifiche);
    return modificato.Val == letto.Val;
}

Inizio Inizia(int32_t codice, int lavoro) {
    return {codice, lavoro, IdentitaDaTabella(), Attese(codice, lavoro), ModPipe::ProcessiTerminati,
            ModBlck::steps::FramesThatChangeTheUnit};
}

Esito Fine(const Inizio& inizio, const std::vector<int32_t>& fallite, const std::optional<ConfigFile::ScritturaFile>& file,
           bool rifiutata) {
    // A file refused before anything was sent has been said already.
    if (file && file->esito == ConfigFile::Esito::Rifiutato) return Esito::Niente;
    const bool morto = ModPipe::ProcessiTerminati != inizio.morti;
    const bool fallita = !fallite.empty() || (file && file->esito == ConfigFile::Esito::Fallito) || rifiutata;
    const bool fileIntero = file && file->esito == ConfigFile::Esito::Riuscito;
    if (!fallita && !morto && !fileIntero) return Esito::Niente;
    const bool nienteInviato = ModBlck::steps::FramesThatChangeTheUnit == inizio.inviate;
    // Nothing that changes the unit went out, the link did not die, and the unit on the cable was not found to be
    // another: the unit holds none of it, for certain.
    if (fallita && !morto && nienteInviato && !rifiutata) return Esito::DiOra;
    // A file written whole waits for the reconnection that reads the unit back: a stop meanwhile is said with it. A
    // write the gate kept from another unit is said once that unit has been read, the pages then showing its values.
    Sospeso().scritture.push_back({inizio, fallite, file, !fallita, rifiutata, nienteInviato});
    if (!fallita) return Esito::Niente;
    ModMain::FlagCollegamentoPerso = 1;
    if (ModPipe::UltimaPerdita == ModPipe::Perdita::Nessuna) ModPipe::UltimaPerdita = ModPipe::Perdita::ScritturaDaVerificare;
    return Esito::DaRileggere;
}

void Scartate(const std::vector<int32_t>& nonInviate, bool passi, bool processoFermato, const QString& fileDaSalvare,
              const QString& fileDaCaricare) {
    if (nonInviate.empty() && !passi) return;
    InSospeso& s = Sospeso();
    for (int32_t c : nonInviate) {
        // A save, and a file's write, are said by their files.
        if (c == RicSalvaFile) s.fileNonSalvato = fileDaSalvare;
        else if (c == RicCaricaFile || c == RicRipristinaMappe) s.fileNonScritto = fileDaCaricare;
        else if (std::find(s.nonInviate.begin(), s.nonInviate.end(), c) == s.nonInviate.end()) s.nonInviate.push_back(c);
    }
    s.passi = s.passi || passi;
    s.fermato = s.fermato || processoFermato;
}

void Riletta() {
    if (sospeso) sospeso->riletta = true;
}

bool DaDire() { return sospeso && sospeso->riletta; }

bool Aspetta() { return sospeso != nullptr; }

Giudizio Giudica(bool collegata, bool chiusura) {
    Giudizio g;
    if (!sospeso) return g;
    const std::unique_ptr<InSospeso> s = std::move(sospeso);
    // The program ends: all is said in a box the installer closes before it goes, and nothing is offered.
    const bool fine = chiusura || ModMain::FlagUscita == 1 || ModMain::StatoComunicazione == StatoUscita;
    const QString paragrafo = QStringLiteral("\n\n");
    bool morto = s->fermato;
    QString testo, offerta;
    const Interrotta* daRiscrivere = nullptr;
    for (const Interrotta& r : s->scritture) {
        morto = morto || r.morto();
        // A file written whole, the communication program going on meanwhile: nothing to say.
        if (r.riuscita && !r.morto()) continue;
        QString parte;
        if (r.file) {
            QString domanda, intero;
            parte = DiFile(r, collegata, fine, domanda, intero);
            if (!intero.isEmpty()) g.fileIntero = intero;
            if (!domanda.isEmpty()) {
                offerta = domanda;
                daRiscrivere = &r;
            }
        } else {
            parte = DiModifica(r, collegata, fine);
        }
        if (!testo.isEmpty()) testo += paragrafo;
        testo += parte;
    }
    if (!s->nonInviate.empty()) {
        QStringList nomi;
        for (int32_t c : s->nonInviate) nomi << Nome(c, 0);
        if (!testo.isEmpty()) testo += paragrafo;
        testo += Messaggio(Testo::NonInviate).arg(nomi.join(QStringLiteral("; ")));
    }
    if (s->passi) {
        if (!testo.isEmpty()) testo += paragrafo;
        testo += Messaggio(Testo::PassiNonScritti);
    }
    for (const auto& [path, t] : {std::pair{s->fileNonSalvato, Testo::SalvataggioNonFatto},
                                  std::pair{s->fileNonScritto, Testo::FileNonInviato}}) {
        if (path.isEmpty()) continue;
        if (!testo.isEmpty()) testo += paragrafo;
        testo += Messaggio(t).arg(Percorso(path));
    }
    if (testo.isEmpty()) {
        ModPipe::RiavvioDetto();
        return g;
    }
    const bool riavviato = morto && !ModPipe::TestoRiavvio().isEmpty();
    if (fine) {
        // The notices go with the window: a box the installer closes says it, the stop among it.
        ModPipe::RiavvioDetto();
        prompt::show((riavviato ? ModPipe::TestoRiavvio() + paragrafo : Lingue.Voce(9) + QLatin1Char('\n')) + testo +
                         paragrafo + Messaggio(Testo::ProgrammaSiChiude),
                     prompt::Buttons::Ok, prompt::Icon::Warning, Lingue.Voce(0));
        return g;
    }
    if (offerta.isEmpty()) {
        // One notice, in the place of the one that says the communication program stopped, after what it still says.
        if (riavviato) ModPipe::AnnunciaRiavvio(testo);
        else ModPipe::AnnunciaEsito(Lingue.Voce(9) + QLatin1Char('\n') + testo);
        return g;
    }
    // One question says it all, the stop among it: the notice of the stop goes, unless it says what became of an
    // earlier write, which the installer has not closed yet.
    if (!ModPipe::AvvisoConEsiti()) ui::closeNotice(ModPipe::ChiaveAvvisoRiavvio());
    ModPipe::RiavvioDetto();
    const QString domanda = (riavviato ? QString() : Lingue.Voce(9) + QLatin1Char('\n')) + testo + paragrafo + offerta;
    if (prompt::show(domanda, prompt::Buttons::YesNo, prompt::Icon::Warning, Lingue.Voce(0), prompt::Answer::Yes) ==
        prompt::Answer::Yes) {
        g.riscrivi = ConfigFile::Riscrittura{daRiscrivere->file->path, daRiscrivere->file->codice};
        g.riscriviPer = daRiscrivere->inizio.centralina;
    }
    return g;
}

SezioneLetta SezioneMessaggi() { return SezionePropria(Marcatore, TestiInglesi); }

}  // namespace CutWrites
