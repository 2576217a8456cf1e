// The uptime refresh while the update check, and after it a feedback send, wait on a slow
// server: the program's own controller and dialogs, talking to localhost on the port in
// TALLOWBY_TEST_MAKER_PORT. bench/refresh_gap.py runs it on a virtual desktop against the
// loopback test server and scripts that server's replies.
// Run: BenchRefreshGap <program file, for its version data> [quiet seconds]
// Prints one line of name=value pairs: for the check, the feedback send and a quiet stretch
// after them, how long each took and the largest gap between two refreshes meanwhile.
#include "BuildSettings.h"
#include "ExtraAuthority.h"
#include "TallowbyApplication.h"
#include "appform.h"
#include "feedback.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

const QString MakerHost = QStringLiteral("localhost:") +
                          qEnvironmentVariable("TALLOWBY_TEST_MAKER_PORT", QStringLiteral("47613"));
const QString MakerSiteAddress = QStringLiteral("http://") + MakerHost;
const QString ExtraCertificateAuthorityFile = QStringLiteral(MAKER_SERVER_CA_FILE);

namespace {

struct Stretch
{
    qint64 from = -1;
    qint64 to = -1;
};

// When each refresh ran, in milliseconds from the start.
class Refreshes
{
public:
    Refreshes() { m_clock.start(); }
    qint64 Now() const { return m_clock.elapsed(); }
    void Record() { m_times.append(Now()); }

    // The largest interval between two refreshes that overlaps the stretch.
    qint64 LargestGap(const Stretch& stretch) const
    {
        qint64 largest = 0;
        for (qsizetype i = 1; i < m_times.size(); ++i) {
            if (m_times[i] >= stretch.from && m_times[i - 1] <= stretch.to)
                largest = std::max(largest, m_times[i] - m_times[i - 1]);
        }
        return largest;
    }

private:
    QElapsedTimer m_clock;
    QList<qint64> m_times;
};

template <typename Window> Window* ShownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Walks through the run on a timer of its own, which keeps firing inside the dialogs' loops.
class Scenario : public QObject
{
public:
    Scenario(TAppForm& app, int quietSeconds) : m_app(app), m_quietMs(quietSeconds * 1000)
    {
        // After the controller's own handler: a refresh counts once it has run.
        connect(&app.Timer1, &QTimer::timeout, this, [this] { m_refreshes.Record(); });
        connect(&m_step, &QTimer::timeout, this, &Scenario::Step);
        m_step.start(20);
    }

    void Print() const
    {
        const auto seconds = [](qint64 ms) { return ms / 1000.0; };
        std::printf("check_gap=%.3f check_seconds=%.3f feedback_gap=%.3f feedback_seconds=%.3f "
                    "quiet_gap=%.3f quiet_seconds=%.3f\n",
                    seconds(m_refreshes.LargestGap(m_check)), seconds(m_check.to - m_check.from),
                    seconds(m_refreshes.LargestGap(m_feedback)),
                    seconds(m_feedback.to - m_feedback.from),
                    seconds(m_refreshes.LargestGap(m_quiet)), seconds(m_quiet.to - m_quiet.from));
    }

private:
    void Step()
    {
        const qint64 now = m_refreshes.Now();
        if (m_check.from < 0) {
            if (m_app.CheckerStarted)
                m_check.from = now;
        } else if (m_check.to < 0) {
            if (m_app.CheckResults.UpdateCheckDone.load(std::memory_order_acquire)) {
                m_check.to = now;
                QTimer::singleShot(0, &m_app, [this] { m_app.SendFeedback1Click(); });
            }
        } else if (m_feedback.from < 0) {
            if (auto* dialog = ShownWindow<TFeedbackForm>()) {
                dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))
                    ->setPlainText(QStringLiteral("ok"));
                // Not from here: the send's wait would hold up this timer.
                QTimer::singleShot(0, dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1")),
                                   &QPushButton::click);
                m_feedback.from = now;
            }
        } else if (m_feedback.to < 0) {
            if (auto* outcome = ShownWindow<QMessageBox>()) {
                m_feedback.to = now;
                outcome->accept();
                QTimer::singleShot(0, ShownWindow<TFeedbackForm>(), &QWidget::close);
                m_quiet.from = now;
            }
        } else if (now - m_quiet.from >= m_quietMs) {
            m_quiet.to = now;
            m_step.stop();
            QCoreApplication::quit();
        }
    }

    TAppForm& m_app;
    const qint64 m_quietMs;
    QTimer m_step;
    Refreshes m_refreshes;
    Stretch m_check;
    Stretch m_feedback;
    Stretch m_quiet;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: BenchRefreshGap <program file> [quiet seconds]\n");
        return 2;
    }
    SetExtraCertificateAuthority(ExtraCertificateAuthorityFile);
    // Exchanges run in the helper built beside the program, not beside this benchmark.
    SetExchangeHelper(QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath() +
                      QStringLiteral("/tallowby-exchange"));
    TallowbyApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallowby"));
    application.setQuitOnLastWindowClosed(false);
    const QTemporaryDir home;
    const QTemporaryDir state;
    AppEnvironment environment;
    environment.executablePath = QString::fromLocal8Bit(argv[1]);
    environment.homeFolder = home.path();
    environment.stateFolder = state.path();
    TAppForm app(std::move(environment));
    if (!app.Started())
        return 1;
    Scenario scenario(app, argc > 2 ? std::max(1, std::atoi(argv[2])) : 8);
    application.exec();
    scenario.Print();
    return 0;
}
