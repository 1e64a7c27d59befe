// Which control unit this is: its firmware identification and the production data that tell one unit
// from another. Whatever may go back only into the unit it came from (the data an unfinished update
// saved, the blocks an autotuning run saved) is kept beside the identity of that unit.
#pragma once
#include "lingue/ClsLingue.h"
#include "startup/ModGlobFunct.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>
#include <functional>
#include <cstdint>
#include <optional>

struct IdentitaCentralina {
    // The identification as block 0 keeps it (no reply header, no checksum); empty when not known.
    ByteString firmware;
    // Serial number within the batch, batch, week, year (block 5, elements 0 to 3); none when not known.
    std::optional<std::array<int32_t, 4>> produzione;

    // Production data that name one unit: known, and not blank (a unit whose production data were
    // never written answers zeros, like every other such unit).
    bool Identificabile() const;
    // This very unit, for certain: both name a unit, and the same one. What cannot be known is never
    // a match: a unit that cannot say who it is, a record that does not say, or blank data.
    bool StessaCentralina(const IdentitaCentralina& altra) const;
    // Another unit for certain: both production data are known and differ. A unit that cannot say
    // (one waiting in its loader answers nothing) cannot be told apart.
    bool AltraCentralina(const IdentitaCentralina& altra) const;
    // The production data as the installer reads them on the unit's label, in the current language
    // ("serial number 1234 of batch 42, week 3 of 2009"); says so when they are not known or blank.
    QString Descrizione() const;
    // The words for "Forget..." on a recovery offer's third button (see prompt::askRecovery).
    static QString TestoDimentica();

    // As lines of a record file ("Identificazione=hex", "Produzione=S:B:W:Y"), and back from the
    // keys of such a file; a key that is missing or unreadable leaves that part unknown.
    QByteArray RigheRecord() const;
    static IdentitaCentralina DaRecord(const QMap<QString, QString>& chiavi);

    bool operator==(const IdentitaCentralina&) const = default;
};

// From two whole reply frames as the unit sent them: the identification's and the production data's.
IdentitaCentralina IdentitaDaRisposte(const ByteString& rispostaFirmware, const ByteString& rispostaProduzione);
// From the block table, as the last connection (or a block-5 write) left it.
IdentitaCentralina IdentitaDaTabella();
// Asks the unit now who it is: its identification and its production data. Nothing only when it answers
// neither (a unit waiting in its loader answers nothing but the programming commands). A unit that
// answers runs its firmware; when its production data cannot be read (no answer, or a reply of another
// length) they are left unknown, and such a unit cannot be told from another.
std::optional<IdentitaCentralina> ChiediIdentita();
// The same, only for a unit that said both: nothing also when either could not be read.
std::optional<IdentitaCentralina> LeggiIdentita();
// Whether the unit answering on the port now is, for certain, `prima`: asked who it is, it names the same unit.
// One that cannot say, or whose production data are blank, is not taken for it.
bool StessaCentralinaSullaPorta(const IdentitaCentralina& prima);
// The check a write gives the link's gate (ModPipe::CentralinaDellaScrittura, ModPipe::OperazioneLunga): the unit on
// the port is, for certain, the one connected as the write began; or `prima`, the unit it is meant for.
std::function<bool()> ControlloStessaCentralina();
std::function<bool()> ControlloStessaCentralina(const IdentitaCentralina& prima);

// The dictionary section of the words that name a unit.
SezioneLetta SezioneMessaggiIdentita();
