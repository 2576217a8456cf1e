#include "BuildSettings.h"
#include "CommandLine.h"
#include "DataFolder.h"
#include "ExtraAuthority.h"
#include "NamedMarker.h"
#include "Random.h"
#include "TallowbyApplication.h"
#include "WindowHints.h"
#include "appform.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // Before anything starts, so that they answer anywhere, without a display too.
    if (const std::optional<int> status = AnswerCommandLine(argc, argv))
        return *status;
    if (!DisplayGiven()) {
        std::fputs("Tallowby: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); start "
                   "it from a desktop session, or choose Qt's platform with QT_QPA_PLATFORM\n",
                   stderr);
        return 1;
    }
    const NamedMarker marker(QStringLiteral("MERIDAX_Tallowby"));
    Randomize();
    SetExtraCertificateAuthority(ExtraCertificateAuthorityFile);
    ChoosePlatform();
    TallowbyApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallowby"));
    // The installed desktop entry's id, by which desktops give the program's windows and
    // notifications the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.meridax.Tallowby"));
    application.setQuitOnLastWindowClosed(false);

    AppEnvironment environment;
    environment.executablePath = QCoreApplication::applicationFilePath();
    environment.homeFolder = HomeFolder();
    environment.stateFolder = StateFolder();
    TAppForm appForm(std::move(environment));
    if (!appForm.Started())
        return 1;
    const int status = application.exec();
    // Everything the program keeps was written when it changed; an update check still
    // waiting for the network is simply left behind.
    if (appForm.CheckRunning()) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
