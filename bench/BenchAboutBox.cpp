// The open about box's processor time per second of its falling letters, against the same box
// with its animation timer stopped, in turns. Needs a display: bench/about_box.py runs it on a
// virtual one.
// Run: BenchAboutBox [seconds of each stretch] [rounds]
// Prints a line for each round: "animated <ms per s> stopped <ms per s>".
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
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    auto* box = new TAboutBox({QStringLiteral("Tallowby"), QStringLiteral("1.7"), QIcon(),
                               QStringLiteral("tallowby.invalid"),
                               QStringLiteral("http://tallowby.invalid"), QString()});
    box->show();
    CpuMsPerSecond(2); // showing and the first paints
    auto* animation = box->findChild<QTimer*>(QStringLiteral("tmTimer"));
    for (int round = 0; round < rounds; ++round) {
        const double animated = CpuMsPerSecond(seconds);
        animation->stop();
        const double stopped = CpuMsPerSecond(seconds);
        animation->start();
        std::printf("animated %.3f stopped %.3f\n", animated, stopped);
        std::fflush(stdout);
    }
    delete box;
    return 0;
}
