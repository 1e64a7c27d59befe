// The image loader checked against Debian's srecord tools: the memory image the loader builds from
// the installed image and from the large test image is byte for byte what srec_cat makes of the
// same file over the same flash span, erased bytes 0xFF.
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Sorgente(const char* relative) { return QStringLiteral(TEST_SOURCE_DIR "/") + QString::fromLatin1(relative); }

TEST(ImageSrecord, TheLoaderBuildsWhatSrecCatBuilds) {
    const QString srecCat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    ASSERT_FALSE(srecCat.isEmpty()) << "srec_cat is missing: scripts/setup installs the srecord package";
    const struct {
        const char* nome;
        QString immagine;
    } casi[] = {
        {"installed image", Sorgente("../data/root/bin/Tessil560.frh")},
        {"large test image", Sorgente("pages/service/fixtures/Tessil560_large.frh")},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ModMain::PathFlash = Sorgente("../data/root/bin/Flash.ini");
        ModMain::IndirizzoIdFirmware = QStringLiteral("00FFC000");
        ModMain::CaricaImmagineFirmware(c.immagine);
        ASSERT_TRUE(ModMain::ImmagineFirmwareValida);
        const int64_t base = ModMain::SettoriFlash[0].Inizio;
        const int64_t fine = base + ModMain::DimensioneImmagine + 1;

        QTemporaryDir dir;
        const QString uscita = dir.filePath(QStringLiteral("image.bin"));
        QProcess p;
        // Our own lines ("[AdrFrmwarEcu]" and its address) are not S-records: srec_cat warns and passes them over.
        p.start(srecCat, {c.immagine, QStringLiteral("-Motorola"), QStringLiteral("-fill"), QStringLiteral("0xFF"),
                          QString::number(base), QString::number(fine), QStringLiteral("-offset"),
                          QString::number(-base), QStringLiteral("-o"), uscita, QStringLiteral("-Binary")});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile f(uscita);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray atteso = f.readAll();
        ASSERT_EQ(size_t(atteso.size()), ModMain::ImmagineFlash.size());
        size_t diverse = 0, prima = 0;
        for (size_t i = 0; i < ModMain::ImmagineFlash.size(); ++i)
            if (uint8_t(atteso[qsizetype(i)]) != ModMain::ImmagineFlash[i] && diverse++ == 0) prima = i;
        EXPECT_EQ(diverse, 0u) << "first difference at offset " << prima;
        // The large image really is large: most of the flash holds data.
        const auto vuoti = std::count(ModMain::ImmagineFlash.begin(), ModMain::ImmagineFlash.end(), uint8_t(0xFF));
        if (QString::fromLatin1(c.nome).startsWith(QLatin1String("large"))) {
            EXPECT_LT(double(vuoti) / double(ModMain::ImmagineFlash.size()), 0.2);
        }
    }
}

}  // namespace
