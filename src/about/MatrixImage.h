#pragma once

#include "MatrixAnimation.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <functional>
#include <vector>

// The about box's letters, kept in an image the size of the window's client area, since a
// window can only be painted from inside its paint event. Every letter in every brightness,
// bright and dim, is rendered once into a sheet, so a step only copies cells. Each column
// remembers the rows it changed, so the window repaints a strip per column, not the whole.
class MatrixImage : public MatrixCanvas
{
public:
    MatrixImage(const QString& letters, const QFont& font, QSize size, qreal devicePixelRatio);

    // All black again; the caller repaints the whole window.
    void Clear();
    void EraseCell(int x, int y) override;
    void DrawLetter(int x, int y, int letter, int brightness, bool dim) override;

    // Hands each changed column strip to changed, in window coordinates, and forgets them.
    void TakeChanges(const std::function<void(const QRect&)>& changed);

    // In device pixels, with the device pixel ratio set.
    const QImage& Image() const { return m_image; }

private:
    // The cell at (x, y) in device pixels, cut to the image; empty when it lies outside.
    QRect DeviceCell(int x, int y) const;
    void NoteChange(int x, int y);

    const qreal m_ratio;
    const QSize m_deviceCell;
    QImage m_sheet;
    QImage m_image;
    // Per column, the first and last changed pixel row; empty when top > bottom.
    struct Span
    {
        int top;
        int bottom;
    };
    std::vector<Span> m_changed;
};
