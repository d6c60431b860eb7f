/*
 * Empties a profile's value maps, destroying the binaries they own.
 */
#include "foundation/profile.h"

void TProfile::Clear() {
    ints.clear();
    floats.clear();
    strings.clear();
    binaries.clear();
}
