// Checks Clamp at its limit and one past it; Scale only roughly.
// With MUTATE_FIXTURE_HOLD set to a file name, a failing check first creates
// that file (holding its process id) and waits, so that the runner's test can interrupt a run while
// a fault is planted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "meter.h"

static int failures = 0;

static void Check(bool ok, const char* what) {
  if (ok) return;
  std::printf("FAIL: %s\n", what);
  if (const char* hold = std::getenv("MUTATE_FIXTURE_HOLD")) {
    if (FILE* f = std::fopen(hold, "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
    std::this_thread::sleep_for(std::chrono::seconds(30));
  }
  ++failures;
}

int main() {
  Check(Clamp(7, 7) == 7, "Clamp at the limit");
  Check(Clamp(8, 7) == 7, "Clamp one past the limit");
  Check(Clamp(3, 7) == 3, "Clamp below the limit");
  Check(Scale(200, 50) > 0, "Scale gives something");
  return failures == 0 ? 0 : 1;
}
