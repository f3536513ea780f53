// davuvi_make_demo_kit FOLDER: writes the demo instrument kit into FOLDER.

#include <cstdio>

#include "demokit/DemoKit.h"

// Takes exactly one argument, the folder, and passes it to WriteDemoKit; a wrong argument count
// exits with 2, a failed write prints its error and exits with 1, and success prints the file and
// byte counts.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: davuvi_make_demo_kit FOLDER\n");
    return 2;
  }
  const davuvi::demokit::KitResult result = davuvi::demokit::WriteDemoKit(argv[1]);
  if (!result.ok) {
    std::fprintf(stderr, "davuvi_make_demo_kit: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("demo kit: %d files, %llu bytes in %s\n", result.files,
              static_cast<unsigned long long>(result.bytes), argv[1]);
  return 0;
}
