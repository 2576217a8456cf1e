#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <span>

// One falling column head. Column never changes; Row is the head's grid row, 0 at the top; the
// drop moves one row every Speed (1 to 3) ticks; Brightness is 0 to 99.
struct MatrixDrop
{
    int Column = 0;
    int Row = 0;
    int Speed = 1;
    int Brightness = 0;
};

// A whole number from 0 to bound - 1; bound is at least 1.
using RandomSource = std::function<int(int bound)>;

// The head's colour and the fainter one of the cell just above it.
struct DropColours
{
    QColor bright;
    QColor dim;
};
DropColours DrawDropColours(int brightness);

// The grid row whose cell a drop with its head at row erases: 40 rows above the head, counted
// round a grid of matrixHeight + 1 rows, which keeps the trail short on any grid.
int EraseRow(int row, int matrixHeight);

// Where a step draws its cells, at pixel positions of the window's client area; every cell is
// charWidth by charHeight and covers whatever was in it.
class MatrixCanvas
{
public:
    virtual ~MatrixCanvas() = default;
    virtual void EraseCell(int x, int y) = 0;
    // letter is a position in BrandLetters; dim picks the colour of the cell above the head.
    virtual void DrawLetter(int x, int y, int letter, int brightness, bool dim) = 0;
};

// The falling letters of the about box, apart from any window: a grid computed from the
// window's outer size, a fixed pool of drops dealt round the columns, and one step per tick.
class MatrixAnimation
{
public:
    static constexpr int PoolSize = 5000;
    static constexpr int charWidth = 8;
    static constexpr int charHeight = 12;

    explicit MatrixAnimation(RandomSource random);

    // The letters the animation draws.
    const QString BrandLetters = QStringLiteral("kel");

    // Starts over for a window of this outer size: tick 0, the grid, fresh drops.
    void InitMatrix(QSize outerSize);
    // Fresh drops on the grid of the size InitMatrix was given.
    void ResetMatrix();
    // Draws every drop with a new letter, moves those whose turn it is, and counts the tick.
    void StepMatrix(MatrixCanvas& canvas);

    int matrixWidth() const { return m_matrixWidth; }
    int matrixHeight() const { return m_matrixHeight; }
    quint64 AnimationTick() const { return m_animationTick; }
    std::span<const MatrixDrop> Drops() const { return {m_dropPool->data(), m_dropCount}; }

private:
    void SeedDrops();
    void AddDrop();
    void DrawDrop(MatrixCanvas& canvas, const MatrixDrop& drop, int letter) const;
    int Random(int bound) const;

    RandomSource m_random;
    // Allocated once with the animation, never per box or per step.
    std::unique_ptr<std::array<MatrixDrop, PoolSize>> m_dropPool;
    std::size_t m_dropCount = 0;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    int m_matrixWidth = 0;
    int m_matrixHeight = 0;
    quint64 m_animationTick = 0;
};
