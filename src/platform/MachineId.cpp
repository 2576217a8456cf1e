#include "MachineId.h"

#include <systemd/sd-id128.h>

namespace {
// Fixed for good: another value would give every machine another identifier.
constexpr sd_id128_t tallowbyApplicationId =
    SD_ID128_ARRAY(5e, 4d, 05, 02, 9e, d2, 4b, ab, 88, 95, 36, a8, f5, fe, b9, 71);
} // namespace

QString ReadMachineId()
{
    sd_id128_t id;
    if (sd_id128_get_machine_app_specific(tallowbyApplicationId, &id) < 0)
        return QString();
    char text[SD_ID128_UUID_STRING_MAX];
    return QString::fromLatin1(sd_id128_to_uuid_string(id, text));
}
