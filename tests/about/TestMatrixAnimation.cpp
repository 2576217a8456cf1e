/*
 * Checks MatrixAnimation against a random source that plays back a script and a canvas that
 * records each erase and draw, so every number a test expects can be traced to the values fed in.
 * The cases cover the grid size and drop count for an outer size, the order of seeding questions,
 * stepping and wrapping of drops, colours, the erased row, the order of a drop's cells, grids with
 * no columns or rows, and starting over.
 */
#include "MatrixAnimation.h"

#include <QTest>
#include <deque>
#include <vector>

namespace {

// Hands out the scripted numbers in turn, then 0, and notes every bound asked for.
struct ScriptedRandom
{
    std::deque<int> script;
    // Every bound asked for, in call order, including calls answered from an empty script.
    std::vector<int> bounds;

    RandomSource source()
    {
        // The source refers back to this object, so the object must outlive every use the
        // animation makes of the source.
        return [this](int bound) {
            bounds.push_back(bound);
            if (script.empty())
                return 0;
            const int value = script.front();
            script.pop_front();
            return value;
        };
    }
};

struct Cell
{
    enum Kind
    {
        Erase,
        Dim,
        Bright
    } kind;
    int x;
    int y;
    // Erase cells keep -1 here, and the defaulted comparison below checks these fields too. An
    // expected Erase entry is therefore written with x and y only.
    int letter = -1;
    int brightness = -1;

    bool operator==(const Cell&) const = default;
};

struct RecordingCanvas : MatrixCanvas
{
    std::vector<Cell> cells;

    // Cells are kept in call order, which the tests use to check the order of drawing.
    void EraseCell(int x, int y) override { cells.push_back({Cell::Erase, x, y}); }
    void DrawLetter(int x, int y, int letter, int brightness, bool dim) override
    {
        cells.push_back({dim ? Cell::Dim : Cell::Bright, x, y, letter, brightness});
    }
};

constexpr int W = MatrixAnimation::charWidth;
constexpr int H = MatrixAnimation::charHeight;

} // namespace

Q_DECLARE_METATYPE(std::vector<Cell>)

class TestMatrixAnimation : public QObject
{
    Q_OBJECT

private slots:
    // The random source answers its largest number, so each field shows how it is mapped.
    void gridAndSeeding_data()
    {
        QTest::addColumn<QSize>("outerSize");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // Drops are two per column: 110 for 55 columns and 24 for 12 columns, even with no rows,
        // and none without columns.
        QTest::addColumn<int>("drops");

        QTest::newRow("the box's design size") << QSize(446, 374) << 55 << 31 << 110;
        QTest::newRow("with a frame") << QSize(452, 400) << 56 << 33 << 112;
        QTest::newRow("one cell") << QSize(W, H) << 1 << 1 << 2;
        // Sizes are divided by the cell size and rounded down, so one pixel short of a cell gives
        // no column or no row.
        QTest::newRow("narrower than a cell") << QSize(W - 1, 400) << 0 << 33 << 0;
        QTest::newRow("lower than a cell") << QSize(100, H - 1) << 12 << 0 << 24;
        QTest::newRow("pool full")
            << QSize(W * 2600, 400) << 2600 << 33 << MatrixAnimation::PoolSize;
    }

    void gridAndSeeding()
    {
        QFETCH(QSize, outerSize);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, drops);
        // Each call answers bound - 1. The row is then the last grid row, the speed bound 3 gives
        // speed 3, and the brightness bound 100 gives 99.
        MatrixAnimation animation([](int bound) { return bound - 1; });
        animation.InitMatrix(outerSize);

        QCOMPARE(animation.matrixWidth(), columns);
        QCOMPARE(animation.matrixHeight(), rows);
        QCOMPARE(int(animation.Drops().size()), drops);
        for (int n = 0; n < drops; ++n) {
            const MatrixDrop& drop = animation.Drops()[n];
            // Drops are dealt round the columns in turn, so drop n goes to column n % columns.
            QCOMPARE(drop.Column, n % columns);
            QCOMPARE(drop.Row, qMax(rows - 1, 0));
            QCOMPARE(drop.Speed, 3);
            QCOMPARE(drop.Brightness, 99);
        }
    }

    void seedingAsksRowSpeedBrightnessInTurn()
    {
        ScriptedRandom random;
        random.script = {4, 0, 17, 9, 2, 99};
        MatrixAnimation animation(random.source());
        animation.InitMatrix(QSize(W, 10 * H));

        // For each drop the source is asked for a row below the row count (10), a speed below 3
        // and a brightness below 100.
        QCOMPARE(random.bounds, (std::vector<int>{10, 3, 100, 10, 3, 100}));
        const auto drops = animation.Drops();
        QCOMPARE(drops.size(), 2u);
        // A speed answer of 0 gives speed 1, and 2 gives 3; row and brightness are taken as
        // answered.
        QCOMPARE((std::vector<int>{drops[0].Row, drops[0].Speed, drops[0].Brightness}),
                 (std::vector<int>{4, 1, 17}));
        QCOMPARE((std::vector<int>{drops[1].Row, drops[1].Speed, drops[1].Brightness}),
                 (std::vector<int>{9, 3, 99}));
    }

    // A speed-3 drop moves on ticks 0, 3, 6 only, but shows a new letter on every tick.
    void slowDropMovesEveryThirdTickWithANewLetterEachTick()
    {
        ScriptedRandom random;
        // Seeding: row 2, speed 3, brightness 50; then row 0, speed 1, brightness 0.
        random.script = {2, 2, 50, 0, 0, 0};
        MatrixAnimation animation(random.source());
        animation.InitMatrix(QSize(W, 20 * H));

        std::vector<int> rows;
        std::vector<int> headLetters;
        for (int tick = 0; tick < 7; ++tick) {
            // One letter per drop and tick; the slow drop comes first in the pool.
            random.script = {tick % 3, 0};
            RecordingCanvas canvas;
            animation.StepMatrix(canvas);
            rows.push_back(animation.Drops()[0].Row);
            for (const Cell& cell : canvas.cells) {
                if (cell.kind == Cell::Bright && cell.brightness == 50)
                    headLetters.push_back(cell.letter);
            }
        }
        // Seeded at row 2, drop 0 steps to row 3 on tick 0, to row 4 on tick 3 and to row 5 on
        // tick 6.
        QCOMPARE(rows, (std::vector<int>{3, 3, 3, 4, 4, 4, 5}));
        // Drop 0 takes the first answer of each tick as its letter, so its head letters follow
        // tick % 3.
        QCOMPARE(headLetters, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
        QCOMPARE(animation.AnimationTick(), 7u);
    }

    // Past row matrixHeight + 1 a drop starts again at the top, with a new speed and
    // brightness, in its own column.
    void dropWrapsToTheTopOfItsColumn()
    {
        ScriptedRandom random;
        // Two columns of three rows; the second drop (column 1) starts at row 2 with speed 1.
        random.script = {0, 2, 0, 2, 0, 40, 0, 2, 0, 0, 2, 0};
        MatrixAnimation animation(random.source());
        animation.InitMatrix(QSize(2 * W, 3 * H));
        QCOMPARE(animation.Drops()[1].Column, 1);

        std::vector<int> rows;
        for (int tick = 0; tick < 3; ++tick) {
            random.script.clear();
            if (tick == 2) // letters of the four drops, then the wrapped drop's speed, brightness
                random.script = {0, 1, 1, 77};
            RecordingCanvas canvas;
            animation.StepMatrix(canvas);
            rows.push_back(animation.Drops()[1].Row);
        }
        // With 3 rows, drop 1 goes from row 2 to 3, then to 4 (matrixHeight + 1), then wraps to 0.
        QCOMPARE(rows, (std::vector<int>{3, 4, 0}));
        const MatrixDrop& wrapped = animation.Drops()[1];
        QCOMPARE(wrapped.Column, 1);
        QCOMPARE(wrapped.Speed, 2);
        // The last two answers of tick 2 set the wrapped drop's speed to 1 + 1 = 2 and its
        // brightness to 77.
        QCOMPARE(wrapped.Brightness, 77);
    }

    void colours_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QColor>("bright");
        QTest::addColumn<QColor>("dim");

        QTest::newRow("99") << 99 << QColor(148, 252, 98) << QColor(49, 84, 32);
        QTest::newRow("50") << 50 << QColor(74, 127, 49) << QColor(24, 42, 16);
        // Brightness 1 already leaves the dim colour black.
        QTest::newRow("1") << 1 << QColor(1, 2, 0) << QColor(0, 0, 0);
        QTest::newRow("0") << 0 << QColor(0, 0, 0) << QColor(0, 0, 0);
    }

    void colours()
    {
        QFETCH(int, brightness);
        QFETCH(QColor, bright);
        QFETCH(QColor, dim);
        const DropColours colours = DrawDropColours(brightness);
        QCOMPARE(colours.bright, bright);
        QCOMPARE(colours.dim, dim);
    }

    // 40 rows above the head, counted round matrixHeight + 1 rows.
    void eraseRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("matrixHeight");
        QTest::addColumn<int>("erased");

        QTest::newRow("tall grid, far down") << 45 << 50 << 5;
        QTest::newRow("tall grid, 40 down") << 40 << 50 << 0;
        // Worked through: 10 - 40 = -30, and adding the 51 rows round gives 21. For row 0 of 12
        // rows, -40 + 4 × 13 = 12.
        QTest::newRow("tall grid, near the top") << 10 << 50 << 21;
        QTest::newRow("30 rows, at the top") << 0 << 30 << 22;
        QTest::newRow("12 rows: one row above") << 2 << 12 << 1;
        QTest::newRow("12 rows: above the top") << 0 << 12 << 12;
        // 40 is a multiple of the 10 rows round, so the head's own row is the one erased.
        QTest::newRow("9 rows: the head's own row") << 5 << 9 << 5;
        QTest::newRow("no rows") << 1 << 0 << 0;
    }

    void eraseRow()
    {
        QFETCH(int, row);
        QFETCH(int, matrixHeight);
        QFETCH(int, erased);
        QCOMPARE(EraseRow(row, matrixHeight), erased);
    }

    // Erase, then the dim cell above the head (none at row 0), then the head, at pixel places.
    void dropDrawsItsCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<std::vector<Cell>>("cells");

        // Drawing uses the row the drop holds before the step moves it. The erase row is
        // EraseRow(row, 30): 22 for row 0 and 29 for row 7.
        QTest::newRow("row 0") << 0
                               << std::vector<Cell>{{Cell::Erase, 3 * W, 22 * H},
                                                    {Cell::Bright, 3 * W, 0, 2, 60}};
        QTest::newRow("row 7") << 7
                               << std::vector<Cell>{{Cell::Erase, 3 * W, 29 * H},
                                                    {Cell::Dim, 3 * W, 6 * H, 2, 60},
                                                    {Cell::Bright, 3 * W, 7 * H, 2, 60}};
    }

    void dropDrawsItsCells()
    {
        QFETCH(int, row);
        QFETCH(std::vector<Cell>, cells);
        ScriptedRandom random;
        MatrixAnimation animation(random.source());
        // Four columns of 30 rows; the drop of column 3 is the fourth.
        random.script = {0, 0, 0, 0, 0, 0, 0, 0, 0, row, 0, 60};
        animation.InitMatrix(QSize(4 * W, 30 * H));
        random.script = {0, 0, 0, 2};
        RecordingCanvas canvas;
        animation.StepMatrix(canvas);
        // Column 3 also holds the eighth drop, which draws after the fourth.
        std::vector<Cell> ofColumn3;
        for (const Cell& cell : canvas.cells) {
            if (cell.x == 3 * W)
                ofColumn3.push_back(cell);
        }
        QVERIFY(ofColumn3.size() > cells.size());
        // Only the first cells of column 3, which belong to the fourth drop, are compared.
        ofColumn3.resize(cells.size());
        QVERIFY(ofColumn3 == cells);
    }

    void gridWithoutColumnsDrawsNothing()
    {
        ScriptedRandom random;
        MatrixAnimation animation(random.source());
        animation.InitMatrix(QSize(W - 1, 400));
        RecordingCanvas canvas;
        animation.StepMatrix(canvas);
        QVERIFY(canvas.cells.empty());
        // With no columns, InitMatrix deals no drops, so not even seeding asks the source.
        QVERIFY(random.bounds.empty());
    }

    // Every drop starts at row 0, moves below the grid, and comes back to row 0.
    void gridWithoutRowsStillRuns()
    {
        ScriptedRandom random;
        MatrixAnimation animation(random.source());
        animation.InitMatrix(QSize(3 * W, H - 1));
        // Three columns give six drops, and no seeding call asks for a bound of 0.
        QCOMPARE(std::count(random.bounds.begin(), random.bounds.end(), 0), 0);
        std::vector<int> rows;
        for (int tick = 0; tick < 3; ++tick) {
            RecordingCanvas canvas;
            animation.StepMatrix(canvas);
            rows.push_back(animation.Drops()[0].Row);
            for (const Cell& cell : canvas.cells)
                QVERIFY2(cell.kind == Cell::Erase ? cell.y == 0 : cell.y >= 0,
                         qPrintable(QString::number(cell.y)));
        }
        // At speed 1 the drop moves each tick: from row 0 to 1 (matrixHeight + 1), then past it
        // back to 0, then to 1 again.
        QCOMPARE(rows, (std::vector<int>{1, 0, 1}));
    }

    // A new start counts from tick 0 and deals fresh drops from the random source.
    void initMatrixStartsOver()
    {
        ScriptedRandom random;
        MatrixAnimation animation(random.source());
        animation.InitMatrix(QSize(W, 10 * H));
        RecordingCanvas canvas;
        animation.StepMatrix(canvas);
        animation.StepMatrix(canvas);
        random.script = {6, 1, 30, 8, 2, 70};
        animation.InitMatrix(QSize(W, 10 * H));
        // After two steps the tick is back at 0, and the drops come from the new script: row 6 for
        // the first drop and brightness 70 for the second.
        QCOMPARE(animation.AnimationTick(), 0u);
        QCOMPARE(animation.Drops()[0].Row, 6);
        QCOMPARE(animation.Drops()[1].Brightness, 70);
    }
};

QTEST_APPLESS_MAIN(TestMatrixAnimation)
#include "TestMatrixAnimation.moc"
