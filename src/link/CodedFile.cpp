// Line files in plain and coded form: recognising, reading and (for authoring) writing the coded form.
#include "link/ModBlck.h"

#include "platform/UserPrompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <optional>

namespace ModBlck {

namespace {

// The file's lines as raw bytes, split at LF with the CR of a CR LF removed.
std::optional<QList<QByteArray>> readRawLines(const QString& path) {
    if (!ModGlobFunct::FileEsiste(path)) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray content = f.readAll();
    f.close();
    QList<QByteArray> lines;
    if (content.isEmpty()) return lines;
    lines = content.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

QString textFromBytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

void dispatchPendingEventsOnce() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

bool allDigits(const QByteArray& group) {
    return !group.isEmpty() && std::all_of(group.begin(), group.end(), [](char c) { return c >= '0' && c <= '9'; });
}

enum class Check { Strict, Lenient };

// Decodes one coded line into bytes. Strict: a group that is not a number or whose half exceeds 255
// (exactly, so 511 fails) rejects the line. Lenient: decoding stops at the first group that is not a
// number or whose integer half is not a byte, keeping what came before it.
std::optional<QByteArray> decodeBytes(const QByteArray& coded, Check check) {
    QByteArray reversed(coded);
    std::reverse(reversed.begin(), reversed.end());
    QByteArray out;
    for (qsizetype i = 0; i < reversed.size(); i += 4) {
        const QByteArray group = reversed.mid(i, 4);
        const int value = allDigits(group) ? group.toInt() : -1;
        const bool bad = value < 0 || (check == Check::Strict ? value > 510 : value > 511);
        if (bad) {
            if (check == Check::Strict) return std::nullopt;
            break;
        }
        out.append(static_cast<char>(value / 2));
    }
    return out;
}

QByteArray encodeBytes(const QByteArray& plain) {
    QByteArray out;
    out.reserve(plain.size() * 4);
    for (const char c : plain) out += QByteArray::number(static_cast<uint8_t>(c) * 2).rightJustified(4, '0');
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

bool FileCodificato(const QString& path) {
    const auto lines = readRawLines(path);
    if (!lines || lines->isEmpty()) return false;
    const auto header = decodeBytes(lines->first(), Check::Strict);
    return header && QString::fromLatin1(*header) == MarcatoreCodificato;
}

QStringList LeggiFileCodificato(const QString& path) {
    const auto lines = readRawLines(path);
    if (!lines) return {};
    dispatchPendingEventsOnce();
    const QByteArray header = lines->isEmpty() ? QByteArray() : *decodeBytes(lines->first(), Check::Lenient);
    if (QString::fromLatin1(header) != MarcatoreCodificato) {
        prompt::show(QStringLiteral("HEADER WRONG "), prompt::Buttons::Ok, prompt::Icon::Information,
                     QStringLiteral("FileExist"));
        return {};
    }
    QStringList out;
    for (qsizetype k = 1; k < lines->size(); ++k) out << textFromBytes(*decodeBytes(lines->at(k), Check::Lenient));
    return out;
}

QStringList LeggiFileRighe(const QString& path) {
    const auto lines = readRawLines(path);
    QStringList out;
    if (!lines) return out;
    for (const QByteArray& line : *lines) out << textFromBytes(line);
    return out;
}

QStringList LeggiFileQualsiasi(const QString& path) {
    return FileCodificato(path) ? LeggiFileCodificato(path) : LeggiFileRighe(path);
}

QString CodificaRiga(const QString& plain) { return QString::fromLatin1(encodeBytes(plain.toUtf8())); }

QString DecodificaRiga(const QString& coded) {
    return textFromBytes(*decodeBytes(coded.toLatin1(), Check::Lenient));
}

QByteArray CodificaFile(const QStringList& lines) {
    QByteArray out = encodeBytes(MarcatoreCodificato.toLatin1());
    for (const QString& line : lines) out += "\r\n" + encodeBytes(line.toUtf8());
    return out;
}

bool ScriviFileCodificato(const QString& path, const QStringList& lines) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(CodificaFile(lines));
    return f.commit();
}

}  // namespace ModBlck
