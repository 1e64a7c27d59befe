// The unit-information report's and the production-data panel's decisions, apart from the window:
// the placeholder values, the filling of the report and the block-5 write frame.
#pragma once
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace diagnostics {

// The report the placeholders are replaced in: find a text from a character position (-1 when
// absent) and replace a range, keeping the range's formatting.
struct DocumentoReport {
    std::function<int(const QString& text, int from)> Trova;
    std::function<void(int start, int length, const QString& text)> Sostituisci;
};

// Element 7 (hardware configuration) bit by bit from bit 7 down, each digit followed by a blank.
// A value outside a byte is shown in decimal, there being no bits of a byte to show.
QString BitConfigurazione(int32_t valore);

// Values of "X01".."X11" (index 0 is X01); an element missing from block 5 leaves its placeholder.
std::array<std::optional<QString>, 11> ValoriSegnaposto(const std::vector<int32_t>& produzione,
                                                        const ByteString& firmware,
                                                        const ByteString& firmwareFile);

// Replaces the X placeholders in their order, then the l placeholders with the 14 entries that
// follow "[ABOUT]" (`voci` is the current language's entries, `indiceAbout` the marker's index or -1).
void CompilaReport(const DocumentoReport& doc, const std::array<std::optional<QString>, 11>& valori,
                   const QStringList& voci, int indiceAbout);

// A text a production-data box may hold while the installer types: blanks around it, a sign, then digits
// with the locale's separators among them, or a minus sign alone, the start of a negative number (a whole
// number is checked only when Enter confirms it).
bool TestoDigitabile(const QString& testo);
// The box's text as a whole number, as the installer's language writes it: blanks around it, a sign,
// digits, and the locale's digit-group separator only between groups of three ("1.234" in Italian,
// "1,234" in English). Nothing for anything else: a decimal part, a group of another size, a letter.
std::optional<int64_t> LeggiIntero(const QString& testo);

// What Enter does with the text of production-data box `indice`: write the value, write nothing
// because it is the value the box was filled with, or refuse a text that is no whole number within
// the range the field carries to the unit (`intervallo`).
struct Conferma {
    enum class Esito { Scrivi, Invariato, Rifiutato };
    Esito esito = Esito::Rifiutato;
    int32_t valore = 0;
    ModBlck::Intervallo intervallo;
};
Conferma ValutaConferma(const Blocco& blocco5, int indice, const QString& testo);

// The block-5 write frame that changes element `indice` to `valore` and nothing else: every other field
// keeps the unit's own bytes of its last reply, also where the decoder reads them otherwise (the
// cylinder count). Nothing when that reply cannot be read. The block table is not changed.
std::optional<ByteString> TramaScritturaBlocco5(const Blocco& blocco5, int indice, int32_t valore);

// The refusal of a box's text, naming the field as its label does and the range it takes.
QString MessaggioFuoriIntervallo(const QString& campo, const ModBlck::Intervallo& intervallo);
// The dictionary section of the panels' own messages, as far as they are read.
SezioneLetta SezioneMessaggiPannelli();

}  // namespace diagnostics
