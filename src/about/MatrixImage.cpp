/*
 * Implements MatrixCanvas on a client-area-sized image in device pixels. The constructor renders
 * every letter at 100 brightnesses, bright and dim, into a sheet, one cell wide per brightness and
 * two cells tall per letter. EraseCell and DrawLetter convert a logical cell to device pixels,
 * clip it to the image, fill or copy it row by row, and record the touched rows per column.
 * TakeChanges hands out and resets those per-column spans, and Clear blackens the image and resets
 * them all.
 */
#include "MatrixImage.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int CellWidth = MatrixAnimation::charWidth;
constexpr int CellHeight = MatrixAnimation::charHeight;
constexpr int BrightnessCount = 100;
// Opaque black as a raw RGB32 pixel, written straight into scan lines.
constexpr QRgb Black = 0xff000000;

int Device(int logical, qreal ratio)
{
    // Rounds to the nearest device pixel: 13 at ratio 1.5 is 19.5, which gives 20.
    return static_cast<int>(std::lround(logical * ratio));
}

} // namespace

// Sheet cells are rounded up (8 by 12 at ratio 1.25 gives 10 by 15) so any cell DeviceCell yields
// fits; m_changed has one span per logical column, rounded up, so a width of 100 gives 13.
MatrixImage::MatrixImage(const QString& letters, const QFont& font, QSize size,
                         qreal devicePixelRatio)
    : m_ratio(devicePixelRatio), m_deviceCell(static_cast<int>(std::ceil(CellWidth * m_ratio)),
                                              static_cast<int>(std::ceil(CellHeight * m_ratio))),
      m_sheet(m_deviceCell.width() * BrightnessCount,
              m_deviceCell.height() * 2 * static_cast<int>(letters.size()), QImage::Format_RGB32),
      m_image(Device(size.width(), m_ratio), Device(size.height(), m_ratio), QImage::Format_RGB32),
      m_changed(static_cast<std::size_t>((size.width() + CellWidth - 1) / CellWidth))
{
    m_image.setDevicePixelRatio(m_ratio);
    m_sheet.fill(Qt::black);
    QPainter painter(&m_sheet);
    // With the painter scaled, rectangles are in logical units; dividing a device offset by the
    // ratio puts each letter's top left on its sheet cell's device corner.
    painter.scale(m_ratio, m_ratio);
    painter.setFont(font);
    for (int letter = 0; letter < letters.size(); ++letter) {
        for (int brightness = 0; brightness < BrightnessCount; ++brightness) {
            const DropColours colours = DrawDropColours(brightness);
            for (const bool dim : {false, true}) {
                painter.setPen(dim ? colours.dim : colours.bright);
                const QRectF cell(brightness * m_deviceCell.width() / m_ratio,
                                  (letter * 2 + dim) * m_deviceCell.height() / m_ratio, CellWidth,
                                  CellHeight);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, letters.at(letter));
            }
        }
    }
    painter.end();
    // Also empties every span, so a new image reports no changes until something is drawn.
    Clear();
}

void MatrixImage::Clear()
{
    m_image.fill(Qt::black);
    std::fill(m_changed.begin(), m_changed.end(), Span{INT_MAX, INT_MIN});
}

void MatrixImage::EraseCell(int x, int y)
{
    const QRect cell = DeviceCell(x, y);
    // A cell wholly outside the image is neither filled nor recorded as changed.
    if (cell.isEmpty())
        return;
    for (int row = cell.top(); row <= cell.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(row));
        std::fill(line + cell.left(), line + cell.left() + cell.width(), Black);
    }
    NoteChange(x, y);
}

void MatrixImage::DrawLetter(int x, int y, int letter, int brightness, bool dim)
{
    const QRect cell = DeviceCell(x, y);
    if (cell.isEmpty())
        return;
    const int sheetLeft = brightness * m_deviceCell.width();
    // Row pair per letter: letter 1 dim starts at sheet row 3 cells down.
    const int sheetTop = (letter * 2 + (dim ? 1 : 0)) * m_deviceCell.height();
    // Uses the clipped width, so a cell cut at the right edge copies only the visible pixels.
    const std::size_t bytes = static_cast<std::size_t>(cell.width()) * sizeof(QRgb);
    for (int row = 0; row < cell.height(); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(m_sheet.constScanLine(sheetTop + row));
        auto* to = reinterpret_cast<QRgb*>(m_image.scanLine(cell.top() + row));
        std::memcpy(to + cell.left(), from + sheetLeft, bytes);
    }
    NoteChange(x, y);
}

void MatrixImage::TakeChanges(const std::function<void(const QRect&)>& changed)
{
    for (std::size_t column = 0; column < m_changed.size(); ++column) {
        Span& span = m_changed[column];
        if (span.top > span.bottom)
            continue;
        // Logical window coordinates; the height runs from the first changed y to the last y + 12.
        changed(QRect(static_cast<int>(column) * CellWidth, span.top, CellWidth,
                      span.bottom - span.top));
        span = {INT_MAX, INT_MIN};
    }
}

QRect MatrixImage::DeviceCell(int x, int y) const
{
    const int left = Device(x, m_ratio);
    const int top = Device(y, m_ratio);
    // Never wider than a sheet cell, whatever the rounding of a fractional ratio.
    const QRect cell(left, top,
                     std::min(Device(x + CellWidth, m_ratio) - left, m_deviceCell.width()),
                     std::min(Device(y + CellHeight, m_ratio) - top, m_deviceCell.height()));
    return cell.intersected(m_image.rect());
}

void MatrixImage::NoteChange(int x, int y)
{
    // Spans are kept in logical pixels, the units the window's update takes.
    Span& span = m_changed[static_cast<std::size_t>(x / CellWidth)];
    span.top = std::min(span.top, y);
    span.bottom = std::max(span.bottom, y + CellHeight);
}
