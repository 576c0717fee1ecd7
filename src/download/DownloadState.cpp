#include "download/DownloadState.h"

namespace orrin::download {

DownloadState& DownloadState::Instance() {
  static DownloadState* state = new DownloadState();  // never freed: a detached worker may outlive the host's calls
  return *state;
}

}  // namespace orrin::download
