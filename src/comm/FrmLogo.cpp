// The splash: shows the picture, fades the version and then the title in from white, holds, and closes.
#include "comm/FrmLogo.h"

#include "platform/Clock.h"
#include "startup/ModMain.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

constexpr uint32_t Bianco = 0xFFFFFF;
constexpr uint32_t PassoSfumatura = 0x111111;
constexpr double DimensioneTitolo = 18;

void impostaColoreTesto(QLabel* l, uint32_t colore) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, geom::colour(colore));
    l->setPalette(p);
}

}  // namespace

FrmLogo::Tempi FrmLogo::TempiPredefiniti() {
    Tempi t;
    if (qEnvironmentVariableIsSet("GASTOOL_SKIP_SPLASH")) {
        t.pausaCaricamentoMs = t.pausaPrimaVersioneMs = t.pausaPrimaTitoloMs = t.pausaFinaleMs = 0;
        t.periodoTimerMs = 1;
        t.durataMassima_usec = 0;
    }
    return t;
}

FrmLogo::FrmLogo(QWidget* parent, Tempi tempi) : QDialog(parent), tempi_(std::move(tempi)) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(geom::px(Larghezza), geom::px(Altezza));

    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    geom::place(lblName, 1950, 330, 5310, 660);
    QFont titolo = lblName->font();
    titolo.setBold(true);
    titolo.setPointSizeF(DimensioneTitolo);
    lblName->setFont(titolo);
    lblName->setProperty("Appearance", 0);
    lblName->setWordWrap(true);  // a title too long even at the smallest size wraps instead of being cut

    lblVer = new QLabel(this);
    lblVer->setObjectName(QStringLiteral("lblVer"));
    geom::place(lblVer, 1950, 1080, 5310, 360);
    QFont versione = lblVer->font();
    versione.setPointSizeF(10);
    lblVer->setFont(versione);

    TimerVisual = new QTimer(this);
    TimerVisual->setInterval(tempi_.periodoTimerMs);
    connect(TimerVisual, &QTimer::timeout, this, &FrmLogo::TimerVisual_Timer);

    Form_Load();
}

FrmLogo::~FrmLogo() { ripristinaPuntatore(); }

uint32_t FrmLogo::ColoreTesto(const QLabel* l) { return geom::number(l->palette().color(QPalette::WindowText)); }

double FrmLogo::adesso() const { return tempi_.orologio ? tempi_.orologio() : platform::monotonicMicros(); }

void FrmLogo::attendi(int ms) {
    if (ms <= 0) return;
    if (tempi_.pausa) {
        tempi_.pausa(ms);
        return;
    }
    // Draw what changed first, so the picture stays on screen during the pause that follows.
    if (isVisible()) repaint();
    QThread::msleep(static_cast<unsigned long>(ms));
}

void FrmLogo::ripristinaPuntatore() {
    if (!puntatoreAttesa_) return;
    puntatoreAttesa_ = false;
    QApplication::restoreOverrideCursor();
}

void FrmLogo::chiudi() {
    TimerVisual->stop();
    ripristinaPuntatore();
    done(QDialog::Accepted);
}

void FrmLogo::Form_Load() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    puntatoreAttesa_ = true;
    lblName->setVisible(false);
    lblVer->setVisible(false);
    impostaColoreTesto(lblName, Bianco);
    impostaColoreTesto(lblVer, Bianco);
    lblVer->setText(NumeroVersioneProgramma);
    attendi(tempi_.pausaCaricamentoMs);
    TimerVisual->start();
    TempoChiusura_usec = adesso() + tempi_.durataMassima_usec;
}

void FrmLogo::TimerVisual_Timer() {
    if (lblVer->isHidden()) {
        attendi(tempi_.pausaPrimaVersioneMs);
        lblVer->setVisible(true);
    }
    if (adesso() > TempoChiusura_usec) {
        chiudi();
        return;
    }
    const uint32_t ver = ColoreTesto(lblVer);
    const uint32_t nome = ColoreTesto(lblName);
    if (ver > 0) {
        impostaColoreTesto(lblVer, ver - PassoSfumatura);
        if (ver - PassoSfumatura == 0) {
            attendi(tempi_.pausaPrimaTitoloMs);
            lblName->setVisible(true);
        }
    } else if (nome > 0) {
        impostaColoreTesto(lblName, nome - PassoSfumatura);
        if (nome - PassoSfumatura == 0) attendi(tempi_.pausaFinaleMs);
    } else {
        chiudi();
    }
}

int FrmLogo::exec() {
    // The window is shown before the modal loop starts, and a tick that closed the splash while it
    // was still being shown would leave that loop waiting for ever: let the ticks run only once it
    // is on screen.
    const bool attivo = TimerVisual->isActive();
    TimerVisual->stop();
    show();
    if (attivo) TimerVisual->start();
    return QDialog::exec();
}

void FrmLogo::showEvent(QShowEvent* event) {
    // The title comes from the dictionary in any language: shrink it when it would not fit its line.
    QFont f = lblName->font();
    f.setPointSizeF(DimensioneTitolo);
    lblName->setFont(f);
    f.setPointSizeF(std::min(DimensioneTitolo, ui::ResizeMyFont(lblName, lblName->text())));
    lblName->setFont(f);
    QDialog::showEvent(event);
}

void FrmLogo::closeEvent(QCloseEvent* event) {
    TimerVisual->stop();
    ripristinaPuntatore();
    QDialog::closeEvent(event);
}

void FrmLogo::paintEvent(QPaintEvent*) {
    // The program's picture: a white field for the fading texts beside an emblem of a fuel drop.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tutto = rect();
    p.fillRect(tutto, Qt::white);

    const QRectF emblema(0, 0, geom::px(1700), height());
    QLinearGradient sfondo(emblema.topLeft(), emblema.bottomRight());
    sfondo.setColorAt(0, QColor(16, 60, 120));
    sfondo.setColorAt(1, QColor(20, 130, 140));
    p.fillRect(emblema, sfondo);

    const double r = emblema.height() * 0.22;
    const QPointF c = emblema.center() + QPointF(0, r * 0.45);
    QPainterPath goccia;
    goccia.moveTo(c.x(), c.y() - r * 1.9);
    goccia.cubicTo(c.x() + r * 0.4, c.y() - r * 1.0, c.x() + r, c.y() - r * 0.5, c.x() + r, c.y() + r * 0.15);
    goccia.arcTo(QRectF(c.x() - r, c.y() - r * 0.85, 2 * r, 2 * r), 0, -180);
    goccia.cubicTo(c.x() - r, c.y() - r * 0.5, c.x() - r * 0.4, c.y() - r * 1.0, c.x(), c.y() - r * 1.9);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(goccia);
    p.setBrush(QColor(20, 150, 70));
    p.drawEllipse(QPointF(c.x(), c.y() + r * 0.2), r * 0.45, r * 0.45);

    const double striscia = geom::px(90);
    const double inizio = emblema.right();
    const double meta = inizio + (tutto.width() - inizio) / 2;
    p.fillRect(QRectF(inizio, tutto.height() - striscia, meta - inizio, striscia), geom::colour(geom::Green));
    p.fillRect(QRectF(meta, tutto.height() - striscia, tutto.right() - meta, striscia), geom::colour(geom::Red));
    p.setPen(QColor(160, 160, 160));
    p.setBrush(Qt::NoBrush);
    p.drawRect(tutto.adjusted(0.5, 0.5, -0.5, -0.5));
}
