#pragma once

#include <QString>

// Who the program is and where its files live, fixed once by start-up and read-only after.
struct TAppIdentity
{
    QString Company;
    QString Product;
    QString Caption;     // Company - Product
    QString VersionText; // major.minor
    QString DataSuffix;  // /Company/Product/, appended to the home folder
    QString LogPath;
};
