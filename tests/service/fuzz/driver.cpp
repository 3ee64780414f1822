// The upload-answer fuzz target's driver without libFuzzer (see
// support/FuzzDriver.h).
#include "support/FuzzDriver.h"

int main(int argc, char **argv) {
  return testing_support::runFuzzDriver(argc, argv);
}
