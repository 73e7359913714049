// Owns the words of a failure, which every format prints.
#include "report_printer.h"

const char* failureText(Failure failure) {
  switch (failure) {
    case Failure::notEnoughMemory:
      return "Not enough memory";
    case Failure::cannotOpen:
      return "Cannot open file";
    case Failure::readError:
      return "Read error";
    case Failure::unreadableAffix:
      return "Cannot read its .aff";
    case Failure::notRewritten:
      return "Not rewritten";
  }
  return "";
}
