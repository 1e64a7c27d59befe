// Helpers shared by the logger's tests: live replies built from the installed definitions, frames
// recorded with chosen times, small file helpers.
#pragma once
#include "link/ModBlck.h"
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <utility>

namespace loggertest {

inline QString SorgenteDati(const char* relative) { return QStringLiteral(TEST_SOURCE_DIR "/../data/root/") + QLatin1String(relative); }

// The installed message definitions in the block table.
inline void CaricaDefinizioni() { ModBlck::CaricaSetCom(SorgenteDati("bin/SetCom.ini")); }

// A live reply (42 01 63 0C 00, 95 data bytes, XOR) whose data are zero but for the given
// (element, raw value) pairs, placed where the definitions say.
inline ByteString RispostaViva(std::initializer_list<std::pair<int, int>> grezzi) {
    ByteString f = {0x42, 0x01, 0x63, 0x0C, 0x00};
    f.resize(5 + 95, '\0');
    const Blocco& b = ModBlck::Blocchi[BloccoMisure];
    for (auto [elemento, v] : grezzi) {
        const size_t at = static_cast<size_t>(b.Posizioni[static_cast<size_t>(elemento)] - 1);
        f[at] = static_cast<char>(v & 0xFF);
        if (b.Tipi[static_cast<size_t>(elemento)].endsWith(QLatin1Char('W'))) f[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    f.push_back(static_cast<char>(ModBlck::CalcolaChecksum(f)));
    return f;
}

// Appends a frame to the recording with the given time, its values decoded from the reply.
inline void Registra(int32_t tempoMs, const ByteString& risposta) {
    Blocco b = ModBlck::Blocchi[BloccoMisure];
    ASSERT_TRUE(ModBlck::DecodificaValori(risposta, b));
    b.Risposta = risposta;
    ModBlck::TrameRegistrate.Aggiungi(b, tempoMs);
}

inline QByteArray LeggiFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes that are no log, the same every run.
inline QByteArray ByteCasuali(size_t n = 4096) {
    std::mt19937 g(40);
    QByteArray b(static_cast<qsizetype>(n), '\0');
    for (char& c : b) c = static_cast<char>(g() & 0xFF);
    return b;
}

inline void ScriviFile(const QString& path, const QByteArray& contenuto) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(contenuto);
}

}  // namespace loggertest
