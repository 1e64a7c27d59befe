// The autotuning trace file (see TracciaTaratura.h).
#include "pages/autotuning/TracciaTaratura.h"

bool TracciaTaratura::Apri(const QString& path, QString* motivo) {
    Chiudi();
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (motivo) *motivo = f->errorString();
        return false;
    }
    file_ = std::move(f);
    return true;
}

void TracciaTaratura::Riga(const QString& testo) {
    if (!file_) return;
    // Latin-1: "n°" is one byte, as the system's code page writes it.
    QByteArray bytes;
    bytes.reserve(testo.size() + 2);
    for (const QChar c : testo) bytes.append(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?');
    bytes.append("\r\n");
    file_->write(bytes);
    file_->flush();   // what a run measured survives a run cut short
}

void TracciaTaratura::Chiudi() {
    if (file_) file_->close();
    file_.reset();
}
