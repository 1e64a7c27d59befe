// The autotuning trace, lng/SatoTun.txt: created at the start of every run (replacing the last one),
// a line per event and per sample, in the system's 8-bit code page with CR LF line ends.
#pragma once
#include <QFile>
#include <QString>
#include <memory>

class TracciaTaratura {
public:
    // Creates (or truncates) the file; false with the reason when it cannot be created.
    bool Apri(const QString& path, QString* motivo = nullptr);
    bool Aperta() const { return file_ != nullptr; }
    // Writes one line (a closed trace takes nothing). Characters the code page lacks become "?".
    void Riga(const QString& testo);
    void Chiudi();

private:
    std::unique_ptr<QFile> file_;
};
