// Paints the window symbol at build time: a film strip whose last two pictures are the same,
// marked in red – a freeze frame. Painted from code so that the picture needs no binary source.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <symbol.png>\n", argc > 0 ? argv[0] : "symbol_malen");
        return 2;
    }
    constexpr int SEITE = 256;
    QImage bild(SEITE, SEITE, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);

    // Ground: a rounded square in the blue of the change curve.
    QLinearGradient verlauf(0, 0, 0, SEITE);
    verlauf.setColorAt(0, QColor("#2f74cf"));
    verlauf.setColorAt(1, QColor("#1b4a8a"));
    maler.setPen(Qt::NoPen);
    maler.setBrush(verlauf);
    maler.drawRoundedRect(QRectF(8, 8, SEITE - 16, SEITE - 16), 48, 48);

    // The film strip with its perforation.
    const QRectF streifen(18, 70, SEITE - 36, 116);
    maler.setBrush(QColor("#f4f6f9"));
    maler.drawRoundedRect(streifen, 10, 10);
    maler.setBrush(QColor("#24528f"));
    for (int i = 0; i < 9; ++i) {
        const double x = streifen.left() + 10 + i * 24.0;
        maler.drawRoundedRect(QRectF(x, streifen.top() + 7, 13, 11), 3, 3);
        maler.drawRoundedRect(QRectF(x, streifen.bottom() - 18, 13, 11), 3, 3);
    }

    // Three pictures: a ball moves, then stands still in the last two.
    constexpr double BREITE = 62, HOEHE = 64, ABSTAND = 10;
    const double links = (SEITE - 3 * BREITE - 2 * ABSTAND) / 2;
    const double oben = streifen.top() + 26;
    const double ball_x[] = {16, 40, 40};
    for (int i = 0; i < 3; ++i) {
        const QRectF feld(links + i * (BREITE + ABSTAND), oben, BREITE, HOEHE);
        maler.setBrush(QColor("#2a3442"));
        maler.drawRoundedRect(feld, 6, 6);
        maler.setBrush(QColor("#ffd166"));
        maler.drawEllipse(QPointF(feld.left() + ball_x[i], feld.top() + HOEHE / 2), 12, 12);
    }

    // The mark around the repeated picture.
    QPen rot(QColor("#e5483d"), 7);
    rot.setJoinStyle(Qt::RoundJoin);
    maler.setPen(rot);
    maler.setBrush(Qt::NoBrush);
    const QRectF wiederholt(links + BREITE + ABSTAND - 7, oben - 7, 2 * BREITE + ABSTAND + 14,
                            HOEHE + 14);
    maler.drawRoundedRect(wiederholt, 10, 10);
    maler.end();

    if (!bild.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
