// PrjCom's wait for the unit's answer, its link server run here on the virtual clock with the simulated unit
// on its line: an answer the unit sent within the wait is its answer, however late a busy machine lets the
// process look at the line again; one it sent after the wait is none.
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/VirtualTime.h"
#include "prjcom/LinkServer.h"
#include "prjcom/SimLine.h"
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// The simulated unit's line, with PrjCom kept from running for a while once the first bytes of an answer
// came (as a machine busy with other processes keeps it, sometimes just then).
class LineaTrattenuta : public prjcom::UnitLine {
public:
    LineaTrattenuta(const QString& opzioniUnita, double trattenutoUsec)
        : linea_(QStringLiteral(ROOT_DIR "/bin"), opzioniUnita), trattenuto_(trattenutoUsec) {}
    prjcom::Opening open(int baud, QString* error) override { return linea_.open(baud, error); }
    void close() override { linea_.close(); }
    bool setBaud(int baud) override { return linea_.setBaud(baud); }
    void discardInput() override { linea_.discardInput(); }
    bool write(const ByteString& bytes) override {
        daTrattenere_ = true;
        return linea_.write(bytes);
    }
    bool read(ByteString& into, double deadlineUsec) override {
        const size_t prima = into.size();
        const bool letto = linea_.read(into, deadlineUsec);
        if (into.size() > prima && std::exchange(daTrattenere_, false))
            platform::virtualtime::advanceTo(platform::virtualtime::now() + trattenuto_);
        return letto;
    }

private:
    prjcom::SimLine linea_;
    double trattenuto_;
    bool daTrattenere_ = false;
};

TEST(PrjComWait, AnAnswerSentWithinTheWaitIsTheUnitsHoweverLateTheProcessLooksAtTheLine) {
    ASSERT_TRUE(platform::virtualtime::enable());
    struct Caso {
        int rispostaMs;     // how late the unit answers, in two pieces 20 ms apart
        int trattenutoMs;   // how long PrjCom is kept from running once the first piece came
        bool risponde;
    };
    // PrjCom waits 250 ms for the unit, as the program asks it to.
    for (const Caso c : {Caso{60, 0, true}, Caso{60, 400, true}, Caso{300, 0, false}, Caso{300, 400, false}}) {
        SCOPED_TRACE(testing::Message() << "answer after " << c.rispostaMs << " ms, PrjCom kept from running "
                                        << c.trattenutoMs << " ms");
        prjcom::LinkServer server([](int) { return QStringLiteral("unit"); },
                                  [&c](const QString&) -> std::unique_ptr<prjcom::UnitLine> {
                                      return std::make_unique<LineaTrattenuta>(
                                          QStringLiteral("delayms=%1,split=all,splitms=20").arg(c.rispostaMs),
                                          c.trattenutoMs * 1000.0);
                                  });
        server.handle(ModPipe::CreaRichiesta(LineaAttesa, ByteString{char(250), 0, 0, 0}));
        const ByteString aperta = server.handle(ModPipe::CreaRichiesta(LineaApriPorta, ByteString(1, '\1')));
        ASSERT_GT(aperta.size(), 4u);
        const ByteString risposta =
            server.handle(ModPipe::CreaRichiesta(LineaTrama, ModBlck::CreaTrama(0x41, 0x02, EcuLeggiBlocco2, {})));
        ASSERT_GT(risposta.size(), 4u);
        EXPECT_EQ(risposta[3] == 1, c.risponde) << "status byte";
        EXPECT_EQ(risposta.size() > 8, c.risponde) << "the unit's reply frame";
    }
}

}  // namespace
