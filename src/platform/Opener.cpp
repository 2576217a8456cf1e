/*
 * OpenUrl passes addresses to QDesktopServices. OpenInTextEditor tries candidate programs in order
 * and stops at the first one that is found as an executable and starts detached.
 */
#include "Opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

void OpenUrl(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}

void OpenInTextEditor(const QString& path)
{
    QStringList candidates{QStringLiteral("xdg-open")};
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        if (const QString editor = qEnvironmentVariable(variable); !editor.isEmpty())
            candidates << editor;
    }
    candidates << QStringLiteral("gnome-text-editor") << QStringLiteral("gedit")
               << QStringLiteral("kate") << QStringLiteral("kwrite") << QStringLiteral("mousepad")
               << QStringLiteral("pluma") << QStringLiteral("xed") << QStringLiteral("featherpad")
               << QStringLiteral("leafpad");
    for (const QString& program : candidates) {
        const QString found = QStandardPaths::findExecutable(program);
        // An editor variable that holds arguments, such as "vim -f", is looked up as one program
        // name, is not found and is passed over.
        if (!found.isEmpty() && QProcess::startDetached(found, {path}))
            return;
    }
}
