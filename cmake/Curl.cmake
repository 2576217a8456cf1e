# libcurl, which the exchange helper alone links (src/online/exchange). The oldest version that
# knows every option the exchange sets: configuring fails below it, and the Debian package asks
# for it too (packaging/).
find_package(PkgConfig REQUIRED)
set(TALLOWBY_CURL_MINIMUM_VERSION 7.85)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl>=${TALLOWBY_CURL_MINIMUM_VERSION})
