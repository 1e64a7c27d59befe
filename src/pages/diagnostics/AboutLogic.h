// The unit-information report's and the production-data panel's decisions, apart from the window:
// the placeholder values, the filling of the report and the block-5 write frame.
#pragma once
#include "link/ModBlck.h"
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

// A text of a production-data box that reads as a number (surrounding blanks allowed, either
// decimal separator the locale uses).
bool TestoNumerico(const QString& testo);
// The box's text as a 32-bit integer (halves to even), or nothing when it does not fit.
std::optional<int32_t> TestoInIntero(const QString& testo);

// The block-5 write frame: a copy of block 5 with element `indice` := `valore`, encoded and framed
// with the write command. The block table is not changed.
ByteString TramaScritturaBlocco5(const Blocco& blocco5, int indice, int32_t valore);

}  // namespace diagnostics
