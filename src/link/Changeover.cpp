// The petrol/gas changeover and the block-3 sequence that moves injectors through their states.
#include "link/LinkSteps.h"
#include "link/ModBlck.h"

namespace ModBlck {

uint8_t SequenzaTipo = 0, SequenzaIndice = 0;
int16_t SequenzaModo = -1;
Blocco Blocco3Preparato;

namespace {

// Block 2 elements.
constexpr size_t SelezioneCarburante = 0, CarburanteAttivo = 1, OpzioniFunzionamento = 2;
constexpr int32_t BitModoSlaveMaster = 0x01;
// Block 1 element 37 and its key bit.
constexpr size_t StatoEcu = 37;
constexpr int32_t BitChiave = 0x01;
// Fuel codes.
constexpr int32_t Benzina = 0, Gas = 3;

const ByteString& readBlock2Frame() {
    static const ByteString f = CreaTrama(0x41, 0x02, EcuLeggiBlocco2, ByteString());
    return f;
}
const ByteString& readBlock3Frame() {
    static const ByteString f = CreaTrama(0x41, 0x02, EcuLeggiBlocco3, ByteString());
    return f;
}

// The elements these transactions use: block 2 up to OpzioniFunzionamento, block 3 up to the last
// injector offset. Definitions that give fewer make both transactions refuse before any traffic.
bool tableHoldsWhatWeUse() {
    return Blocchi.size() > BloccoConfigurazione && Blocchi[BloccoStato].Val.size() > OpzioniFunzionamento &&
           Blocchi[BloccoConfigurazione].Val.size() > 24;
}

bool keyOn() {
    return Blocchi.size() > BloccoMisure && StatoEcu < Blocchi[BloccoMisure].Val.size() &&
           (Blocchi[BloccoMisure].Val[StatoEcu] & BitChiave) != 0;
}

}  // namespace

bool EseguiCommutazione() {
    if (!tableHoldsWhatWeUse()) return false;
    Blocco b2 = Blocchi[BloccoStato];
    Blocco b3 = Blocchi[BloccoConfigurazione];
    const auto savedMode = static_cast<uint8_t>(ModPipe::RispostaModo);
    auto finish = [&](bool ok) {
        steps::setMode(savedMode);
        return ok;
    };
    auto readBoth = [&] {
        return steps::readInto(readBlock2Frame(), b2) == EsitoOk && steps::readInto(readBlock3Frame(), b3) == EsitoOk;
    };
    auto writeB2 = [&] { return steps::writeFrom(EcuScriviBlocco2, b2) == EsitoOk; };

    if (steps::setMode(2) != EsitoOk || !readBoth()) return finish(false);

    const int32_t active = b2.Val[CarburanteAttivo];
    const int32_t selected = b2.Val[SelezioneCarburante];
    const bool injector0Selected = b3.Val[16] == 1;
    const int32_t target = (active == 0 && (selected == 0 || (selected == 3 && injector0Selected))) ? Gas : Benzina;

    const int32_t bitAtStart = b2.Val[OpzioniFunzionamento] & BitModoSlaveMaster;
    if (bitAtStart == 0) {
        b2.Val[OpzioniFunzionamento] |= BitModoSlaveMaster;
        if (!writeB2()) return finish(false);
    }
    steps::pause(500000);
    if (!readBoth()) return finish(false);
    const int32_t bitNow = b2.Val[OpzioniFunzionamento] & BitModoSlaveMaster;
    b2.Val[SelezioneCarburante] = target;
    if (!writeB2()) return finish(false);
    steps::pause(500000);
    if (bitNow == bitAtStart) return finish(true);

    // The unit took the bit we set: wait for the fuel to change, then give the bit back.
    for (int poll = 0; poll < 8; ++poll) {
        steps::pause(250000);
        if (steps::readInto(readBlock2Frame(), b2) != EsitoOk) return finish(false);
        if (b2.Val[CarburanteAttivo] == target) break;
    }
    b2.Val[OpzioniFunzionamento] ^= BitModoSlaveMaster;
    if (!writeB2()) return finish(false);
    return finish(true);
}

bool EseguiSequenzaBlocco3() {
    if (SequenzaTipo == 0) return false;
    const uint8_t job = SequenzaTipo;
    const uint8_t index = SequenzaIndice;
    const int16_t mode = SequenzaModo;
    auto consume = [] {
        SequenzaTipo = 0;
        SequenzaModo = -1;
    };
    // A job that names no injector of the unit, or a cylinder-count job without its prepared
    // block, would write elements outside the injector states: refused before anything is sent.
    const bool badInjector = job == 1 && index > 7;
    const bool badCount = job == 2 && (index > 8 || Blocco3Preparato.Val.size() < 25);
    if (badInjector || badCount || !tableHoldsWhatWeUse()) {
        consume();
        return false;
    }

    const size_t k = 16 - static_cast<size_t>(job == 1 ? index : 0);   // the one injector of job 1
    const int cylinders = job == 2 ? index : 0;
    Blocco b2 = Blocchi[BloccoStato];
    Blocco r = Blocchi[BloccoConfigurazione];
    const auto savedMode = static_cast<uint8_t>(ModPipe::RispostaModo);
    auto failure = [&] {
        steps::setMode(savedMode);
        consume();
        return false;
    };

    // An exchange the communication process died in is sent again through the one started in its
    // place, so the injectors are not left half-way between two states in the unit, which outlived it.
    auto read = [](const ByteString& frame, Blocco& into) {
        return steps::againAfterRestart([&] { return steps::readInto(frame, into); }) == EsitoOk;
    };
    if (steps::againAfterRestart([] { return steps::setMode(2); }) != EsitoOk) return failure();
    if (!read(readBlock2Frame(), b2)) return failure();
    if (!read(readBlock3Frame(), r)) return failure();
    Blocco w = r;
    if (job == 2) {
        const std::vector<int32_t>& prepared = Blocco3Preparato.Val;
        w.Val[1] = prepared[1];
        w.Val[3] = prepared[3];
        for (size_t i = 0; i < 8; ++i) {
            w.Val[16 - i] = prepared[16 - i];
            w.Val[24 - i] = prepared[24 - i];
        }
    }

    auto write = [&] {
        return steps::againAfterRestart([&] { return steps::writeFrom(EcuScriviBlocco3, w); }) == EsitoOk;
    };
    auto wait = [] { steps::pause(150000); };
    // Waits for the unit to move the injector from state 2 to 3; running out of reads is no failure.
    auto pollForRunning = [&] {
        for (int n = 0; n < 22; ++n) {
            wait();
            if (!read(readBlock3Frame(), w)) return false;
            if (w.Val[k] == 3) break;
        }
        return true;
    };

    const int32_t active = b2.Val[CarburanteAttivo];
    if (active == Gas) {
        if (mode == 0) {
            if (r.Val[k] == 3 || r.Val[k] == 4) {
                w.Val[k] = 0;
                if (!write()) return failure();
            }
        } else if (mode == 3 && job == 1) {
            if (r.Val[k] == 0) {
                w.Val[k] = 1;
                if (!write()) return failure();
                wait();
                w.Val[k] = 2;
                if (!write() || !pollForRunning()) return failure();
            } else if (r.Val[k] == 4) {
                w.Val[k] = 3;
                if (!write()) return failure();
            }
        } else if (mode == 3 && job == 2) {
            for (int pass = 0; pass < 21; ++pass) {
                bool moved = false;
                for (int i = 0; i < cylinders; ++i) {
                    int32_t& state = w.Val[16 - static_cast<size_t>(i)];
                    const int32_t next = state == 0 ? 1 : state == 1 ? 2 : state == 4 ? 3 : state;
                    moved = moved || next != state;
                    state = next;
                }
                wait();
                if (!write()) return failure();
                if (!moved) break;
            }
        } else if (mode == 4 && job == 1) {   // a cylinder-count job names no single injector
            if (w.Val[k] == 0) {
                w.Val[k] = 1;
                if (!write()) return failure();
            }
            wait();
            if (w.Val[k] == 1) {
                w.Val[k] = 2;
                if (!write() || !pollForRunning()) return failure();
            }
            if (w.Val[k] == 3) {
                w.Val[k] = 4;
                if (!write()) return failure();
            }
        }
    } else if (!(keyOn() && active != Benzina)) {
        // On petrol (or with the key off) injectors only get ready for gas, or are switched off.
        if (mode == 3 && job == 1) {
            if (w.Val[k] == 0) w.Val[k] = 1;
            if (!write()) return failure();
        } else if (mode == 3 && job == 2) {
            for (int i = 0; i < cylinders; ++i)
                if (w.Val[16 - static_cast<size_t>(i)] == 0) w.Val[16 - static_cast<size_t>(i)] = 1;
            if (!write()) return failure();
        } else if (mode == 0 && job == 1 && w.Val[k] != 0) {
            w.Val[k] = 0;
            if (!write()) return failure();
        }
    }

    // Success: the table's block 3 becomes what the unit now holds.
    consume();
    steps::pause(250000);
    if (!read(readBlock3Frame(), w)) return failure();
    w.Risposta = ModPipe::RispostaDati;
    Blocchi[BloccoConfigurazione] = w;
    AggiornaCostanteGiri();
    steps::setMode(savedMode);
    return true;
}

}  // namespace ModBlck
