#pragma once

#include <QString>

#include <functional>

// The fuzz targets' driver without libFuzzer (for compilers without it):
// every file of the corpus, then a fixed number of seeded mutations of
// them, through the target's LLVMFuzzerTestOneInput.
//   <driver> <corpus-dir> [runs] [seed]
//   <driver> --write-corpus <dir>   (writes the seed inputs, when the
//                                    target has a writer)
namespace testing_support {

int runFuzzDriver(int argc, char **argv,
                  const std::function<int(const QString &dir)> &writeCorpus = {});

} // namespace testing_support
