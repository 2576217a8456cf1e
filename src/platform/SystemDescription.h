#pragma once

#include <QLocale>
#include <QString>

// The user's locale as the maker's server knows it: ISO language code, "-", ISO territory code
// ("en-US", "de-DE"), or "xx" for the C locale and for a locale without either part.
QString GetLocaleCode();
QString GetLocaleCode(const QLocale& locale);

// One line naming the system: the distribution's PRETTY_NAME (else "Linux"), then
// " (Version 6.1, Build 0, 64-bit Edition)" from the kernel's release and machine names.
QString GetOSDescription();
QString DescribeOS(const QString& osRelease, const QString& kernelRelease, const QString& machine);
