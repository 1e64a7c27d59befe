// The program's own message sections, each taken from the module that reads it (see OwnMessages.h).
#include "comm/OwnMessages.h"
#include "comm/ChangeNotices.h"
#include "comm/ConfigFile.h"
#include "comm/CutWrites.h"
#include "comm/FileNotices.h"
#include "comm/PortChoice.h"
#include "comm/StatusTexts.h"
#include "link/IdentitaCentralina.h"
#include "link/ModPipe.h"
#include "pages/autotuning/EseguiTaratura.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/diagnostics/AboutLogic.h"
#include "pages/lambda/LambdaLogic.h"
#include "pages/logger/FrmLogger.h"
#include "pages/service/RecoveryMessages.h"
#include "pages/service/Reflash.h"
#include "startup/InstallationFiles.h"
#include "startup/OneProgram.h"
#include "startup/WriteNotices.h"

#include <algorithm>

// Collects one entry per message section from the modules that own the texts, each entry pairing a
// section marker with the highest message number read there, and returns them with no marker
// repeated. The raw list starts as the one ConfigFile returns and grows by one entry per further
// module. A second pass then folds entries with the same marker together. A module added later has
// to be appended here too, or its section is missing from the result.
std::vector<SezioneLetta> SezioniMessaggiProprie() {
    std::vector<SezioneLetta> lette = ConfigFile::SezioniMessaggi();
    lette.push_back(ModMain::SezioneFileInstallazione());
    lette.push_back(ModPipe::SezioneMessaggi());
    lette.push_back(FrmLogger::SezioneMessaggiPropri());
    // The marker is spelled out here because Reflash supplies just the count.
    lette.push_back({QStringLiteral("[Msg_Firmware]"), Reflash::NumeroMessaggi});
    lette.push_back(SequenzaTaratura::SezioneMessaggiPropri());
    lette.push_back(ModTaratura::SezioneMessaggi());
    lette.push_back(SezioneMessaggiIdentita());
    lette.push_back(OneProgram::SezioneMessaggi());
    lette.push_back(Recupero::SezioneMessaggi());
    lette.push_back(ChangeNotices::SezioneMessaggi());
    lette.push_back(PortChoice::SezioneMessaggi());
    lette.push_back(WriteNotices::MessagesSection());
    lette.push_back(diagnostics::SezioneMessaggiPannelli());
    lette.push_back(StatusTexts::SezioneMessaggi());
    lette.push_back(FileNotices::SezioneMessaggi());
    lette.push_back(CutWrites::SezioneMessaggi());
    lette.push_back(lambda::SezioneMessaggiLivelli());
    // Modules that share a section each read it as far as their own table goes.
    std::vector<SezioneLetta> sezioni;
    for (const SezioneLetta& l : lette) {
        auto stessa = std::find_if(sezioni.begin(), sezioni.end(),
                                   [&](const SezioneLetta& s) { return s.marcatore == l.marcatore; });
        // The first entry for a marker fixes its place in the result; later ones can only raise
        // its limit. Limits 4 and 9 for one marker leave a single entry with 9.
        if (stessa == sezioni.end()) sezioni.push_back(l);
        else stessa->ultimo = std::max(stessa->ultimo, l.ultimo);
    }
    return sezioni;
}
