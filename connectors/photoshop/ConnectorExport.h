#pragma once

// The connector is built with hidden symbols; what the host plug-in (and the
// tests) reach is marked with this.
#define LNVO3_CONNECTOR_EXPORT __attribute__((visibility("default")))
