// Our own texts about the files the installer opens and writes (see FileNotices.h).
#include "comm/FileNotices.h"
#include <array>

namespace FileNotices {

namespace {

const QString Marcatore = QStringLiteral("[Msg_FileLog]");

constexpr std::array<const char*, 7> TestiInglesi = {
    "\"%1\" is not a log: it holds none of the recorded frames a saved log holds. It has not been opened.",
    "\"%1\" is not a log: it holds none of the recorded frames a saved log holds. The page shows no samples.",
    "The log \"%1\" is open. The pages show the control unit's configuration saved with it, \"%2\".",
    "\"%1\" has been written to the control unit, but the file has no section for: %2. There the control unit "
    "keeps what it held before.",
    "\"%1\" has no section for: %2. There the program still shows what it showed before the file was loaded.",
    "%1 (part %2 of 5)",
    "%1 (parts %2 of 5)",
};

}  // namespace

QString Messaggio(Testo t) { return VoceSezionePropria(Marcatore, TestiInglesi, static_cast<int>(t)); }

SezioneLetta SezioneMessaggi() { return SezionePropria(Marcatore, TestiInglesi); }

}  // namespace FileNotices
