/*
 * Paints the push button in two passes: the style draws the bare button with text and icon
 * cleared, then the icon and the text are drawn at positions of their own.
 */
#include "MarginIconButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void MarginIconButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QSize picture = iconSize();
    const QRect pictureArea(QPoint(IconMargin, (height() - picture.height()) / 2), picture);
    icon().paint(&painter, pictureArea, Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // A 16×16 icon spans x 3 to 18, so the text area starts at 18 + 1 + 4 = 23.
    const QRect textArea = rect().adjusted(pictureArea.right() + 1 + IconSpacing, 0, 0, 0);
    painter.drawItemText(textArea, Qt::AlignCenter, palette(), isEnabled(), text,
                         QPalette::ButtonText);
}
