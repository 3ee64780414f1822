#pragma once

#include "service/KorvelServiceProvider.h"

// What tests may do to the service provider that the program never does.
struct KorvelServiceProviderTestAccess {
  // Drops the process-wide provider (and its request queue), so the next
  // KorvelServiceProvider::sharedInstance() starts afresh from the stored
  // values.
  static void resetSharedInstance() {
    KorvelServiceProvider *&provider = KorvelServiceProvider::sharedSlot();
    delete provider;
    provider = nullptr;
  }
};
