// Damaged or missing installation files: what was found wrong with one, and the messages that name
// the file and say what the program does about it.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class ClsLingue;
struct SezioneLetta;

namespace ModMain {

// What is wrong with a file. Each kind from Vuoto on has its own text, in this order in the
// dictionary's section (new kinds go at the end); the problem's `valori` fill its %1, %2 ... in the
// order the comment gives.
enum class Difetto {
    Nessuno = 0,
    Manca,                     // (the path is the file's own)
    Vuoto,
    // The message definitions
    NessunBlocco,
    PocheBlocchi,              // blocks defined, blocks needed
    NumeroBlocco,              // block, name, number as written, number needed
    NumeroBloccoFuori,         // block, name, number as written, lowest, highest
    TramaLettura,              // block, name, read frame as written
    PochiElementi,             // block, name, elements, elements needed
    ElementoIncompleto,        // block, name, element, entry as written
    TipoElemento,              // block, name, element, entry
    PosizioneElemento,         // block, name, element, entry, lowest, highest
    FattoreElemento,           // block, name, element, entry, lowest, highest
    ChiaveMancante,            // key
    ValoreNonNumero,           // key, value as written
    ValoreFuori,               // key, value, lowest, highest
    AttesaPipeCorta,           // link time-out, wait around the store command (microseconds)
    // The scale file
    SezioneMancante,           // section prefix
    ValoriIlleggibili,         // how many
    // The flash layout
    NessunSettore,
    RigaSettore,               // line number, line
    TroppiSettori,             // most sectors
    SettoreFuori,              // line number, line, lowest, highest
    SettoreRovesciato,         // line number, line
    SettoriDisordinati,        // line number, line
    // The firmware image
    RigaS2,                    // line number
    RecordFuori,               // line number, address, sector file
    IndirizzoSenzaValore,      // line number
    IndirizzoId,               // address as written, sector file
    IdentificazioneMancante,   // address
};

struct ProblemaFile {
    QString percorso;
    Difetto difetto = Difetto::Nessuno;
    QStringList valori;

    explicit operator bool() const { return difetto != Difetto::Nessuno; }
};

// What the program does without a usable file.
enum class Conseguenza {
    Chiude,                    // the message definitions: no unit can be reached
    ProsegueSenzaListe,        // the scale file: lists may be empty or incomplete
    ProsegueSenzaAggiornamento // the firmware image or its flash layout: no firmware update
};

// "The installation file "<path>" is missing." or "... is damaged: <what is wrong>.", in the current
// language; in English wherever the dictionary cannot give a usable text. Empty for no problem.
QString DescriviProblema(const ProblemaFile& problema);
QString DescriviConseguenza(Conseguenza conseguenza);
// The service page's line when the firmware update cannot be offered.
QString AggiornamentoNonDisponibile();

// The dictionary itself cannot give its own message: this one is always in English. A dictionary that
// loaded but lacks texts the windows read is named incomplete.
QString MessaggioDizionarioInutilizzabile(const QString& percorso, const QString& dettaglio, bool incompleto = false);

// What a loaded dictionary lacks of the texts the program reads, in English; empty when every language
// holds them all: every numbered text, every window's section and each of `proprie`, the sections of
// the program's own messages, whole (a file cut short, or a language left unfinished).
QString TestiMancanti(const ClsLingue& dizionario, const std::vector<SezioneLetta>& proprie);

// The section of the messages about installation files.
SezioneLetta SezioneFileInstallazione();

// The problem left by the last load of the firmware image (the image or its flash layout); none when
// the image loaded whole.
extern ProblemaFile ProblemaImmagine;

}  // namespace ModMain
