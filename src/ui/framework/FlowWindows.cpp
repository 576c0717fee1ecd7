#include "ui/framework/FlowWindows.h"

namespace orrin::ui {

FlowWindows& FlowWindows::Instance() {
  static FlowWindows* record = new FlowWindows();  // never freed: other threads may outlive the host's calls
  return *record;
}

}  // namespace orrin::ui
