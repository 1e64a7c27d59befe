// General helpers shared by every module: clock, files and folders, hex and byte-string conversions,
// the common error box, fixed-point formatting, the locale query and the firmware-date comparison.
#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A byte string: each char carries one byte (0..255). Link payloads, frames and raw replies are byte strings.
using ByteString = std::string;

namespace ModGlobFunct {

double TempoAttuale_usec();

bool FileEsiste(const QString& path);
// The text before the last "/" when the path holds two or more "/", else the empty text.
QString CartellaSuperiore(const QString& path);

// Hex text to bytes; an odd-length text gets a leading "0", also left in the caller's variable.
// Invalid hex gives the empty string.
ByteString ConvertiHexInStringa(std::string& hex);
ByteString ConvertiHexInStringa(const std::string& hex);
std::string ConvertiStringaInHex(const ByteString& s);
bool ConvertiStringaInByte(const ByteString& s, std::vector<uint8_t>& out);
bool ConvertiByteInStringa(const std::vector<uint8_t>& in, ByteString& out);

// The common error box. `faultNumber`/`faultDescription` stand for the run-time fault being handled
// (our code passes them explicitly); with usePlatformError the last errno is shown instead.
void VisualizzaErrore(const QString& name, const QString& text, bool usePlatformError,
                      long faultNumber = 0, const QString& faultDescription = QString());

QString FormattaDecimali(int32_t thousandths, int32_t decimals);
// Locale query; type 14 is the decimal separator.
QString LeggiInfoLocale(int32_t locale, int32_t type);
bool DataFwPiuRecente(const ByteString& a, const ByteString& b);

// A number of a data file: written with the locale's decimal separator or with ".", blanks around it
// allowed; nothing when it is not a finite number.
std::optional<double> LeggiNumero(QString text);

// Round to nearest, halves to even (the rounding every conversion uses unless told otherwise).
int64_t Arrotonda(double v);

}  // namespace ModGlobFunct
