/*
 * Supplies the application lookup, which here returns null to every caller.
 */
#include "foundation/application.h"

TApplication* GetApplication() { return nullptr; }
