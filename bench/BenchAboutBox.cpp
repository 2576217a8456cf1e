// The open about box's processor time per second of its falling letters, against the same box
// with its animation timer stopped. Needs a display: bench/about_box.py runs it on a virtual one.
// Run: BenchAboutBox [seconds]
#include "about.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Processor milliseconds per second of wall time, over the given seconds of the event loop.
double CpuMsPerSecond(int seconds)
{
    const double before = ProcessCpuMs();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return (ProcessCpuMs() - before) / seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    auto* box = new TAboutBox({QStringLiteral("Tallowby"), QStringLiteral("1.7"), QIcon(),
                               QStringLiteral("tallowby.invalid"),
                               QStringLiteral("http://tallowby.invalid"), QString()});
    box->show();
    CpuMsPerSecond(2); // showing and the first paints
    const double animated = CpuMsPerSecond(seconds);
    box->findChild<QTimer*>(QStringLiteral("tmTimer"))->stop();
    const double stopped = CpuMsPerSecond(seconds);
    std::printf("about box CPU, ms per s: animated %.2f  stopped %.2f  (%.2f%% vs %.2f%% of a "
                "core, over %d s each)\n",
                animated, stopped, animated / 10, stopped / 10, seconds);
    delete box;
    return 0;
}
