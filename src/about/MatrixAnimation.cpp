/*
 * Drives the about box's falling letters without a window: InitMatrix fixes the pixel size and
 * tick, ResetMatrix turns it into a grid of 8 by 12 pixel cells and deals drops, and StepMatrix
 * draws and moves them through a MatrixCanvas. Drops live in a fixed pool whose first m_dropCount
 * entries are live. All randomness goes through Random, which turns an empty range into 0.
 */
#include "MatrixAnimation.h"

namespace {

constexpr int TrailLength = 40;
constexpr int SpeedCount = 3;
constexpr int BrightnessCount = 100;

QColor Green(int level)
{
    // Red and blue follow green in fixed shares: level 255 gives (150, 255, 100), level 84 gives
    // (49, 84, 32).
    return QColor(level * 150 / 255, level, level * 100 / 255);
}

} // namespace

DropColours DrawDropColours(int brightness)
{
    // Maps 0 to 99 onto 0 to 252: brightness 50 gives 127 for the head and 42 for the dim cell.
    const int b = brightness * 255 / 100;
    return {Green(b), Green(b / 3)};
}

int EraseRow(int row, int matrixHeight)
{
    // Trace with row 5 and matrixHeight 30: e is -35, then -4, then 27, the row 40 back on a ring
    // of 31 rows.
    int e = row - TrailLength;
    while (e < 0)
        e += matrixHeight + 1;
    return e;
}

MatrixAnimation::MatrixAnimation(RandomSource random)
    : m_random(std::move(random)), m_dropPool(std::make_unique<std::array<MatrixDrop, PoolSize>>())
{
}

void MatrixAnimation::InitMatrix(QSize outerSize)
{
    m_animationTick = 0;
    m_bitmapWidth = outerSize.width();
    m_bitmapHeight = outerSize.height();
    ResetMatrix();
}

void MatrixAnimation::ResetMatrix()
{
    m_matrixWidth = m_bitmapWidth / charWidth;
    m_matrixHeight = m_bitmapHeight / charHeight;
    SeedDrops();
}

void MatrixAnimation::SeedDrops()
{
    m_dropCount = 0;
    // Two drops per column, so SeedDrops calls AddDrop only when the width is above 0 and the
    // modulo in AddDrop never divides by zero.
    for (int n = 0; n < 2 * m_matrixWidth; ++n)
        AddDrop();
}

void MatrixAnimation::AddDrop()
{
    // Past 2500 columns the pool is full and the remaining drops are not added.
    if (m_dropCount == PoolSize)
        return;
    MatrixDrop& drop = (*m_dropPool)[m_dropCount];
    // Drop n goes to column n modulo the width, so each column gets drops n and n + width.
    drop.Column = static_cast<int>(m_dropCount % static_cast<std::size_t>(m_matrixWidth));
    drop.Row = Random(m_matrixHeight);
    drop.Speed = Random(SpeedCount) + 1;
    drop.Brightness = Random(BrightnessCount);
    ++m_dropCount;
}

void MatrixAnimation::StepMatrix(MatrixCanvas& canvas)
{
    for (MatrixDrop& drop : std::span(m_dropPool->data(), m_dropCount)) {
        // Every drop is redrawn each tick with a fresh letter, even on ticks it does not move.
        DrawDrop(canvas, drop, Random(static_cast<int>(BrandLetters.size())));
        // Speed 2 moves on even ticks only, speed 3 on every third; speed 1 moves every tick.
        if (m_animationTick % static_cast<quint64>(drop.Speed) != 0)
            continue;
        // Row runs from 0 to matrixHeight + 1, the same ring EraseRow counts on; past it the drop
        // restarts at the top with new speed and brightness.
        if (++drop.Row > m_matrixHeight + 1) {
            drop.Row = 0;
            drop.Speed = Random(SpeedCount) + 1;
            drop.Brightness = Random(BrightnessCount);
        }
    }
    ++m_animationTick;
}

void MatrixAnimation::DrawDrop(MatrixCanvas& canvas, const MatrixDrop& drop, int letter) const
{
    const int x = drop.Column * charWidth;
    // Erase first, so a trail cell that falls on the head's rows is drawn over, not blanked.
    canvas.EraseCell(x, EraseRow(drop.Row, m_matrixHeight) * charHeight);
    if (drop.Row > 0)
        canvas.DrawLetter(x, (drop.Row - 1) * charHeight, letter, drop.Brightness, true);
    canvas.DrawLetter(x, drop.Row * charHeight, letter, drop.Brightness, false);
}

// A grid without rows asks for a row below 0: every drop then starts at row 0.
int MatrixAnimation::Random(int bound) const
{
    return bound > 0 ? m_random(bound) : 0;
}
