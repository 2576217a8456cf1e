#pragma once

#include <QString>

// This machine's identifier as this program may show it to others: not the machine id itself,
// which must never leave the machine, but the id that systemd derives from it for this
// application alone. 8-4-4-4-12 lower-case hexadecimal; empty when the machine has none.
QString ReadMachineId();
