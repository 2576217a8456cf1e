#include "DataFolder.h"
#include "NamedMarker.h"
#include "TallowbyApplication.h"
#include "TickCount.h"
#include "WindowHints.h"
#include "appform.h"

int main(int argc, char* argv[])
{
    const NamedMarker marker(QStringLiteral("MERIDAX_Tallowby"));
    PreferX11Platform();
    TallowbyApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallowby"));
    application.setQuitOnLastWindowClosed(false);

    TAppForm appForm({QCoreApplication::applicationFilePath(), HomeFolder(), ReadTickCount});
    if (!appForm.Started())
        return 1;
    return application.exec();
}
