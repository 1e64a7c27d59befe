// Program-wide state set by start-up, the request slot and the small helpers of the main module.
#include "startup/ModMain.h"

#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "startup/WriteNotices.h"

#include <algorithm>

namespace ModMain {

QString SeparatoreDecimale = QStringLiteral(".");
QString CartellaRadice;
int32_t MaxPortaCom = 19;
QString IndirizzoIdFirmware = QStringLiteral("00FFC000");
QString PathPortCom, PathSetCom, PathConfigScale, PathFlash, PathFirmware, PathOsciSetUp, PathOsciList,
    PathAbout, PathParaTun, PathSatoTun, PathXarGpl, PathXarCng, CartellaConfigGpl, CartellaConfigCng,
    PathAcquisizioni;
ByteString IdFirmwareImmagine = IdFirmwareAssente;
QStringList RigheConfigScale;
uint8_t PrimoAvvio = 0;

int32_t RichiestaPendente = RicNessuna;
int32_t StatoComunicazione = StatoNonConnesso;
int32_t PaginaAttiva = PaginaGenerale;

uint8_t FlagCollegamentoPerso = 0, FlagLavoraScollegato = 0, FlagAvviaTaratura = 0, FlagAggiornaFirmware = 0,
        FlagUscita = 0, FlagApriFileLogger = 0;

QString FileDaCaricare, FileDaSalvare, FileLogger;

void ImpostaPercorsi(const QString& radice) {
    CartellaRadice = radice;
    PathPortCom = radice + QStringLiteral("/bin/PortCom.ini");
    PathSetCom = radice + QStringLiteral("/bin/SetCom.ini");
    PathConfigScale = radice + QStringLiteral("/lng/ConfigScale.ini");
    PathFlash = radice + QStringLiteral("/bin/Flash.ini");
    PathFirmware = radice + QStringLiteral("/bin/Tessil560.frh");
    PathOsciSetUp = radice + QStringLiteral("/lng/OsciSetUp.ini");
    PathOsciList = radice + QStringLiteral("/lng/OsciList.ini");
    PathAbout = radice + QStringLiteral("/lng/about.rtf");
    PathParaTun = radice + QStringLiteral("/lng/ParaTun.txt");
    PathSatoTun = radice + QStringLiteral("/lng/SatoTun.txt");
    PathXarGpl = radice + QStringLiteral("/lng/selvo.xar");
    PathXarCng = radice + QStringLiteral("/lng/selvocng.xar");
    CartellaConfigGpl = radice + QStringLiteral("/Kest/ConfigLPG");
    CartellaConfigCng = radice + QStringLiteral("/Kest/ConfigCNG");
    PathAcquisizioni = radice + QStringLiteral("/Kest/Acquisizioni");
}

void RichiediComando(int32_t code) {
    if (RichiestaPendente == RicNessuna) RichiestaPendente = code;
}

int32_t RunningRequest = RicNessuna;
int32_t ChangeAfterRead = RicNessuna;

bool IsPeriodicRead(int32_t code) { return code == RicLeggiBlocco3 || code == RicLeggiFreezeFrame; }

namespace {

// Working offline the requests that open or save a configuration file are served, and the maps' editors
// change the program's own copy of the maps (the loaded file's) before they post their write; every other
// change would be dropped with nothing changed anywhere.
bool HasEffectOffline(int32_t code) {
    return code == RicCaricaFile || code == RicRipristinaMappe || code == RicSalvaFile || code == RicScriviMappa ||
           code == RicScriviMappaObd;
}

// Where a change posted now would go; nowhere while another change waits or is being written.
int32_t* SlotForChange() {
    if (RichiestaPendente == RicNessuna) return &RichiestaPendente;
    if (!IsPeriodicRead(RichiestaPendente)) return nullptr;
    if (RunningRequest == RicNessuna) return &RichiestaPendente;   // the read still waits: the change replaces it
    return ChangeAfterRead == RicNessuna ? &ChangeAfterRead : nullptr;
}

// Why a change cannot be posted now whatever the slot holds: no unit to write it to.
enum class NoUnit { None, Offline, Searching };
NoUnit WithoutUnit(int32_t code) {
    if (StatoComunicazione == StatoScollegato) return HasEffectOffline(code) ? NoUnit::None : NoUnit::Offline;
    // Lost and looked for again, or about to be: a change made now would be made on what the last unit held
    // and written to whichever unit the search finds.
    if (RicercaInCorso || StatoComunicazione == StatoUscita || FlagCollegamentoPerso == 1) return NoUnit::Searching;
    return NoUnit::None;
}

bool Refuse(NoUnit why, int32_t code, const std::function<void()>& restore) {
    if (restore) restore();
    switch (why) {
        case NoUnit::Offline: WriteNotices::SayNotStoredOffline(); break;
        case NoUnit::Searching: WriteNotices::SayNotStoredSearching(); break;
        case NoUnit::None: WriteNotices::SayNotStored(code); break;
    }
    return false;
}

}  // namespace

bool ChangeAllowed(const std::function<void()>& restore, int32_t code) {
    const NoUnit why = WithoutUnit(code);
    if (why == NoUnit::None && SlotForChange()) return true;
    return Refuse(why, code, restore);
}

bool PostChange(int32_t code, const std::function<void()>& prepare, const std::function<void()>& restore) {
    if (!ChangeAllowed(restore, code)) return false;
    if (prepare) prepare();
    *SlotForChange() = code;
    return true;
}

namespace {

// The edits posted and not yet handed over, one per request at most: the one waiting in the slot, and the
// one queued after the running request.
std::vector<std::pair<int32_t, std::function<void()>>>& WaitingEdits() {
    static std::vector<std::pair<int32_t, std::function<void()>>> edits;
    return edits;
}

// Whether the slot holds `code` still to run: waiting in it, or queued after the running request.
bool SlotHoldsToRun(int32_t code) {
    return (RichiestaPendente == code && RunningRequest != code) || ChangeAfterRead == code;
}

std::function<void()>* WaitingEdit(int32_t code) {
    auto& edits = WaitingEdits();
    const auto it = std::find_if(edits.begin(), edits.end(), [code](const auto& e) { return e.first == code; });
    if (it == edits.end()) return nullptr;
    // An edit whose request has left the slot without running is not waiting any more.
    if (!SlotHoldsToRun(code)) {
        edits.erase(it);
        return nullptr;
    }
    return &it->second;
}

// Where an edit of `code` posted now would go: an empty slot, the place of a periodic read still waiting, or
// right after a periodic read or a write of its own that runs. Nowhere while another change waits, is queued
// or runs: that one may write what the page shows (a configuration file, the probe type's defaults), which
// the page has not been redrawn from yet.
int32_t* SlotForEdit(int32_t code) {
    if (RichiestaPendente == RicNessuna) return &RichiestaPendente;
    if (RunningRequest == RicNessuna) return IsPeriodicRead(RichiestaPendente) ? &RichiestaPendente : nullptr;
    const bool followsIt = IsPeriodicRead(RunningRequest) || RunningRequest == code;
    return followsIt && ChangeAfterRead == RicNessuna ? &ChangeAfterRead : nullptr;
}

}  // namespace

bool EditAllowed(int32_t code, const std::function<void()>& restore) {
    const NoUnit why = WithoutUnit(code);
    if (why == NoUnit::None && (WaitingEdit(code) || SlotForEdit(code))) return true;
    return Refuse(why, code, restore);
}

bool PostEdit(int32_t code, std::function<void()> prepare, const std::function<void()>& restore) {
    if (!EditAllowed(code, restore)) return false;
    if (std::function<void()>* waiting = WaitingEdit(code)) {
        *waiting = std::move(prepare);
        return true;
    }
    *SlotForEdit(code) = code;
    WaitingEdits().emplace_back(code, std::move(prepare));
    return true;
}

bool EditWaiting(int32_t code) { return WaitingEdit(code) != nullptr; }

void HandOverEdit(int32_t code) {
    auto& edits = WaitingEdits();
    const auto it = std::find_if(edits.begin(), edits.end(), [code](const auto& e) { return e.first == code; });
    if (it == edits.end()) return;
    const std::function<void()> prepare = std::move(it->second);
    edits.erase(it);
    if (prepare) prepare();
}

void ForgetWaitingEdits() { WaitingEdits().clear(); }

std::vector<int32_t> DropWaitingChanges() {
    std::vector<int32_t> dropped;
    auto said = [&dropped](int32_t code) {
        if (code != RicNessuna && !IsPeriodicRead(code) && std::find(dropped.begin(), dropped.end(), code) == dropped.end())
            dropped.push_back(code);
    };
    said(RichiestaPendente);
    said(ChangeAfterRead);
    for (const auto& edit : WaitingEdits()) said(edit.first);
    RichiestaPendente = RicNessuna;
    ChangeAfterRead = RicNessuna;
    ForgetWaitingEdits();
    return dropped;
}

int32_t CalcolaMediaTBenz() {
    // Elements missing from a short table count as 0, so an injector without data does not count.
    auto value = [](int32_t block, int32_t element) -> int32_t {
        if (block < 0 || block >= static_cast<int32_t>(ModBlck::Blocchi.size())) return 0;
        const std::vector<int32_t>& val = ModBlck::Blocchi[block].Val;
        if (element < 0 || element >= static_cast<int32_t>(val.size())) return 0;
        return val[element];
    };
    const int32_t cylinders = value(BloccoConfigurazione, 1);
    int64_t sum = 0;
    int32_t counted = 0;
    for (int32_t i = 0; i < cylinders; ++i) {
        if (value(BloccoConfigurazione, 16 - i) > 0) {
            sum += value(BloccoMisure, 15 - i);
            ++counted;
        }
    }
    if (counted == 0) return 0;
    return static_cast<int32_t>(ModGlobFunct::Arrotonda(static_cast<double>(sum) / counted));
}

void GestisciTasto(int16_t) {}

bool UnitaCollegata(int32_t statoComunicazione) {
    return statoComunicazione == StatoConnesso || statoComunicazione == StatoEsecuzioneRichiesta ||
           statoComunicazione == StatoTaratura;
}

bool ValoriLiveAttuali(int32_t statoComunicazione, int32_t rispostaStato) {
    return UnitaCollegata(statoComunicazione) && rispostaStato == 1;
}

bool ValoriLiveAttuali() { return ValoriLiveAttuali(StatoComunicazione, ModPipe::RispostaStato); }

}  // namespace ModMain
