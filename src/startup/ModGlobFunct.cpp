// General helpers: clock, files and folders, hex and byte-string conversions, the error box,
// fixed-point formatting, the locale query, firmware-date comparison and rounding.
#include "startup/ModGlobFunct.h"

#include "platform/Clock.h"
#include "platform/System.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace ModGlobFunct {

double TempoAttuale_usec() { return platform::monotonicMicros(); }

// Opening the file is the test, so one that exists but cannot be read counts as absent, as do a
// folder and an empty path.
bool FileEsiste(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    f.close();
    return true;
}

// "/opt/tool/bin" gives "/opt/tool", while "/bin", with its single slash, gives the empty text
// rather than a root.
QString CartellaSuperiore(const QString& path) {
    if (path.count(u'/') < 2) return QString();
    return path.left(path.lastIndexOf(u'/'));
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

const char* const HexDigits = "0123456789ABCDEF";

}  // namespace

// "ABC" is padded to "0ABC" and gives the bytes 0A BC. One bad digit discards the bytes already
// converted, and empty input gives the same empty result as invalid input.
ByteString ConvertiHexInStringa(std::string& hex) {
    if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');
    ByteString out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return ByteString();
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Works on a copy, so the padding digit never reaches the caller's text.
ByteString ConvertiHexInStringa(const std::string& hex) {
    std::string copy = hex;
    return ConvertiHexInStringa(copy);
}

std::string ConvertiStringaInHex(const ByteString& s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char c : s) {
        // Where char is signed, a byte from 80 hex up would be negative and index outside
        // HexDigits without this cast.
        const auto b = static_cast<uint8_t>(c);
        out.push_back(HexDigits[b >> 4]);
        out.push_back(HexDigits[b & 0x0F]);
    }
    return out;
}

// Empty input returns false and leaves `out` as it was, unlike ConvertiByteInStringa, which
// empties it.
bool ConvertiStringaInByte(const ByteString& s, std::vector<uint8_t>& out) {
    if (s.empty()) return false;
    out.assign(s.begin(), s.end());
    return true;
}

bool ConvertiByteInStringa(const std::vector<uint8_t>& in, ByteString& out) {
    out.assign(in.begin(), in.end());
    return !in.empty();
}

void VisualizzaErrore(const QString& name, const QString& text, bool usePlatformError, long faultNumber,
                      const QString& faultDescription) {
    // errno is read before the calls below can change it.
    const long n = usePlatformError ? static_cast<long>(errno) : faultNumber;
    const QString description = usePlatformError ? QString() : faultDescription;
    QString prompt = text + QStringLiteral("Error") + name + QStringLiteral(":") + QStringLiteral("\n");
    // Fault 3146 passed by the caller gets no number line; as an errno value it would still be
    // shown.
    if (n != 0 && (n != 3146 || usePlatformError)) {
        prompt += QStringLiteral("\n");
        // Numbers outside 0 to 99999 appear as the low 32 bits in eight hex digits: -1 becomes " =
        // &HFFFFFFFF".
        if (n >= 0 && n <= 99999)
            prompt += QString::number(n);
        else
            prompt += QStringLiteral(" = &H") +
                      QStringLiteral("%1").arg(static_cast<uint32_t>(n), 8, 16, QLatin1Char('0')).toUpper();
        prompt += QStringLiteral(" - ") + description;
    }
    prompt::show(prompt, prompt::Buttons::Ok, prompt::Icon::Warning,
                 prompt::applicationTitle() + QStringLiteral(": Error"));
}

// Extra digits are cut, not rounded: 1239 with 2 decimals gives "1.23" when the separator is a
// point.
QString FormattaDecimali(int32_t thousandths, int32_t decimals) {
    decimals = std::clamp(decimals, 0, 3);
    // Widened first, because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(thousandths));
    // Four digits at least keep one before the separator: 5 becomes "0005", split into "0" and
    // "005".
    QString digits = QString::number(magnitude).rightJustified(4, u'0');
    QString out = digits.left(digits.size() - 3);
    if (decimals > 0) out += ModMain::SeparatoreDecimale + digits.right(3).left(decimals);
    if (thousandths < 0) out.prepend(u'-');
    return out;
}

QString LeggiInfoLocale(int32_t locale, int32_t type) {
    constexpr int32_t DecimalSeparator = 14;
    constexpr int32_t GroupSeparator = 15;
    switch (type) {
    case DecimalSeparator: return platform::decimalSeparator();
    case GroupSeparator: return platform::groupSeparator();
    default: return QString();
    }
}

// Year decides first, then month, then day. Equal dates give false, and bytes beyond the end count
// as 0, so an empty string is never the newer one.
bool DataFwPiuRecente(const ByteString& a, const ByteString& b) {
    auto at = [](const ByteString& s, size_t i) -> uint8_t { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; };
    constexpr size_t Day = 2, Month = 3, Year = 5;
    if (at(a, Year) != at(b, Year)) return at(a, Year) > at(b, Year);
    if (at(a, Month) != at(b, Month)) return at(a, Month) > at(b, Month);
    return at(a, Day) > at(b, Day);
}

std::optional<double> LeggiNumero(QString text) {
    text = text.trimmed();
    const QString separator = ModMain::SeparatoreDecimale;
    // With "," as separator, "1,5" and "1.5" both read as 1.5.
    if (!separator.isEmpty() && separator != QLatin1String(".")) text.replace(separator, QStringLiteral("."));
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    // The conversion accepts texts such as "inf" and "nan", so finiteness is checked separately.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// 2.5 gives 2 and 3.5 gives 4. Since floor goes downwards, -2.5 starts from -3, which is odd, and
// gives -2.
int64_t Arrotonda(double v) {
    const double below = std::floor(v);
    const double fraction = v - below;
    double r = below;
    if (fraction > 0.5)
        r = below + 1;
    else if (fraction == 0.5)
        r = std::fmod(below, 2.0) == 0.0 ? below : below + 1;
    // The value must be finite and fit in 64 bits, otherwise this conversion is undefined.
    return static_cast<int64_t>(r);
}

}  // namespace ModGlobFunct
