// Owns the process: standard output made ready, the run, and its exit status.
#include "command_line.h"
#include "platform/system.h"

namespace {
bool toStandardOutput(void*, const char* bytes, std::size_t count) {
  return platform::writeStandardOutput(bytes, count);
}
}  // namespace

int main(int argc, char** argv) {
  platform::prepareStandardOutput();
  ReportOutput out(toStandardOutput, nullptr);
  return runQuibra(argc - 1, argv + 1, out);
}
