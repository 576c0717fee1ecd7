// Starts the autopilot when the demo library is loaded and ORRIN_DEMO_AUTOPILOT names a way in.

#include <memory>

#include "DemoAutopilot.h"
#include "kit/WindowApi.h"

namespace orrin::demo {
namespace {

class AutopilotLaunch {
 public:
  AutopilotLaunch() {
    auto settings = AutopilotSettingsFromEnvironment();
    if (!settings) {
      return;
    }
    // The window registry is made before the autopilot, so that at exit the autopilot is stopped
    // while the registry it reads still exists.
    (void)kit::EnumerateWindows();
    autopilot_ = std::make_unique<DemoAutopilot>(std::move(*settings));
    autopilot_->Start();
  }

 private:
  std::unique_ptr<DemoAutopilot> autopilot_;
};

const AutopilotLaunch launch;

}  // namespace
}  // namespace orrin::demo
