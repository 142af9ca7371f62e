/*
 * Draws the list icons as 16-pixel pixmaps with QPainter on transparent backgrounds; arrowed
 * paints over an open envelope. The public functions wrap the pixmaps in function-local static
 * QIcons, so each is drawn once, on its first call, and shared afterwards. Because QPixmap needs a
 * QGuiApplication, none of them may be called before one exists.
 */
#include "ListImages.h"

#include "store/MessageRecord.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace bf::ListImages
{

namespace
{

constexpr int Size = 16;

// An envelope; open envelopes are the read ones.
QPixmap envelope(bool open, const QColor &fill)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    // With antialiasing, coordinates on .5 put 1-pixel strokes on pixel centres, so edges stay
    // sharp.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(fill);
    // The filled flap is drawn before the body, whose rectangle then covers the flap's lower edge.
    if (open) {
        QPainterPath flap;
        flap.moveTo(1.5, 7.5);
        flap.lineTo(8, 2.5);
        flap.lineTo(14.5, 7.5);
        p.drawPath(flap);
    }
    p.drawRect(QRectF(1.5, 6.5, 13, 8));
    QPainterPath fold;
    fold.moveTo(1.5, 6.5);
    fold.lineTo(8, 11);
    fold.lineTo(14.5, 6.5);
    // Without clearing the brush, the V of the fold would be filled as a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(fold);
    return pm;
}

// An arrow over an envelope: pointing left for replied, right for forwarded.
QPixmap arrowed(bool left, const QColor &colour)
{
    QPixmap pm = envelope(true, QColor(235, 235, 235));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    // The arrow sits across the flap, above the body's top at 6.5; its head is at the end of the
    // shaft, x 5 when pointing left or 11 when pointing right.
    const qreal y = 3.5;
    if (left) {
        p.drawLine(QPointF(13, y), QPointF(5, y));
        p.drawLine(QPointF(5, y), QPointF(8, y - 2.5));
        p.drawLine(QPointF(5, y), QPointF(8, y + 2.5));
    } else {
        p.drawLine(QPointF(3, y), QPointF(11, y));
        p.drawLine(QPointF(11, y), QPointF(8, y - 2.5));
        p.drawLine(QPointF(11, y), QPointF(8, y + 2.5));
    }
    return pm;
}

QPixmap tray(bool plus)
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(240, 205, 110));
    p.drawRect(QRectF(1.5, 5.5, 13, 8));
    // The two short lines leave a gap from x 5.5 to 10.5 in the middle.
    p.drawLine(QPointF(1.5, 9.5), QPointF(5.5, 9.5));
    p.drawLine(QPointF(10.5, 9.5), QPointF(14.5, 9.5));
    if (plus) {
        p.setPen(QPen(QColor(30, 130, 30), 2));
        p.drawLine(QPointF(8, 0.5), QPointF(8, 6.5));
        p.drawLine(QPointF(5, 3.5), QPointF(11, 3.5));
    }
    return pm;
}

QPixmap paperclip()
{
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 120), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 1.5, 6, 13), 3, 3);
    p.drawLine(QPointF(8, 4), QPointF(8, 11));
    return pm;
}

} // namespace

QIcon status(int status)
{
    // All four statics are built on the first call, whatever status is asked for.
    static const QIcon unread(envelope(false, QColor(250, 225, 120)));
    static const QIcon read(envelope(true, QColor(235, 235, 235)));
    static const QIcon replied(arrowed(true, QColor(40, 100, 200)));
    static const QIcon forwarded(arrowed(false, QColor(40, 150, 60)));
    switch (status) {
    case MessageRecord::Read:
        return read;
    case MessageRecord::Replied:
        return replied;
    case MessageRecord::Forwarded:
        return forwarded;
    default:
        return unread;
    }
}

QIcon mailbox()
{
    static const QIcon icon(tray(false));
    return icon;
}

QIcon newMailbox()
{
    static const QIcon icon(tray(true));
    return icon;
}

QIcon attachment()
{
    static const QIcon icon(paperclip());
    return icon;
}

} // namespace bf::ListImages
