#pragma once

#include "BuildSettings.h"

#include <QString>

// The product's help page: A-Z lowered, blanks turned to "-", so "Big Clock" gives
// <site>/help/big-clock/.
QString HelpSlug(const QString& product);
QString HelpAddress(const QString& siteAddress, const QString& product);
